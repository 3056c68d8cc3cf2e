// Test tool: writes the host store of three patients (HostStoreBuilder.h) for the end-to-end
// session tests. Usage: make_host_store <folder> <session number>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/stacks/FileSetSeriesWork.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_host_store <folder> <session number>\n");
    return 2;
  }
  ORN_dicom::InstallFileSetSeriesWork();
  std::string error;
  if (!host_store_test::BuildHostStore(argv[1], std::strtoll(argv[2], nullptr, 10), error)) {
    std::fprintf(stderr, "make_host_store: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
