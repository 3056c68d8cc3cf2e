// Reading through the host's data broker (Fetchbay.dll over a host store on disk) against
// reading the same files from disk: a header, a whole file, and the host's file set.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/BrokerProxies.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/stacks/FileSetSeriesWork.h"
#include "platform/process/Process.h"

namespace {

namespace fs = std::filesystem;
// Times the same loads through broker proxies and through a local proxy. Store() builds a
// temporary host store on its first call, names its folder in an environment variable and returns
// the same path from then on. Both ReadFile and the file set benchmark call it before they create
// a proxy, so the build stays out of the timed loops. ReadFile serves four benchmarks; its two
// flags choose the proxy and whether the whole file is loaded.
constexpr int64_t kSession = 77;

const fs::path& Store() {
  static const fs::path store = [] {
    ORN_dicom::InstallFileSetSeriesWork();
    fs::path path = fs::temp_directory_path() / ("bench_host_" + std::to_string(std::random_device{}()));
    std::string error;
    host_store_test::BuildHostStore(path, kSession, error);
    platform::SetEnvironmentVariable("VISTREL_HOST_STORE", path.string());
    return path;
  }();
  // The store goes when the program ends.
  static const struct Remover {
    // The path finished construction before this object did, so it is destroyed later and can
    // still be read here. The error_code overload reports a failed removal without throwing out of
    // a destructor.
    ~Remover() {
      std::error_code ignored;
      fs::remove_all(Store(), ignored);
    }
  } remover;
  return store;
}

void ReadFile(benchmark::State& state, bool broker, bool whole) {
  Store();
  ORN_dicom::iDICOM_FILE_OBJECT_PROXY* proxy =
      broker ? ORN_dicom::CreateBrokerFileObjectProxy(kSession, 0) : ORN_dicom::NewLocalFileObjectProxy();
  // The broker is given a name relative to the patient folder, the local proxy the full path of
  // ST1/IM1 under PAT1.
  const std::string name = broker ? "ST1/IM1" : (Store() / "PAT1" / "ST1" / "IM1").string();
  for (auto _ : state) {
    ORN_dicom::TanDicomFileObject file;
    if (proxy->LoadFileObject(name.c_str(), &file, whole, false) != 0) state.SkipWithError("not read");
  }
}

void BM_HeaderFromDisk(benchmark::State& state) { ReadFile(state, false, false); }
void BM_HeaderThroughBroker(benchmark::State& state) { ReadFile(state, true, false); }
void BM_WholeFileFromDisk(benchmark::State& state) { ReadFile(state, false, true); }
void BM_WholeFileThroughBroker(benchmark::State& state) { ReadFile(state, true, true); }

// One proxy serves the whole run, while each pass loads into a new, empty file set.
void BM_HostFileSetThroughBroker(benchmark::State& state) {
  Store();
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  for (auto _ : state) {
    ORN_dicom::TanDicomFileSet fileSet;
    if (proxy->CallLoadFileSet(&fileSet, false) != 0) state.SkipWithError("not loaded");
  }
}

BENCHMARK(BM_HeaderFromDisk);
BENCHMARK(BM_HeaderThroughBroker);
BENCHMARK(BM_WholeFileFromDisk);
BENCHMARK(BM_WholeFileThroughBroker);
BENCHMARK(BM_HostFileSetThroughBroker);

}  // namespace
