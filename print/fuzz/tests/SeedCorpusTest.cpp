// Every file of the print fuzz targets' seed corpora goes through the readers as a plain
// regression test: "valid_" files must be read (a job; a state with notes), "bad_" files must be
// refused (no job; no notes), and none may crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "print/fuzz/PrintFuzzEntries.h"

namespace fs = std::filesystem;

namespace {

void RunCorpus(const char* target, bool (*read)(const uint8_t*, size_t)) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(PRINT_FUZZ_CORPUS) / target)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool read_ = read(data.data(), data.size());
    if (name.rfind("valid_", 0) == 0) EXPECT_TRUE(read_);
    if (name.rfind("bad_", 0) == 0) EXPECT_FALSE(read_);
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(PrintSeedCorpus, PrintJobs) { RunCorpus("print_job", print_fuzz::ReadPrintJobInput); }
TEST(PrintSeedCorpus, PresentationStates) { RunCorpus("presentation_state", print_fuzz::ReadPresentationStateInput); }

}  // namespace
