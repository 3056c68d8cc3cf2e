// Every file of the print fuzz targets' seed corpora goes through the readers as a plain
// regression test: "valid_" files must be read (a job; a state with notes), "bad_" files must be
// refused (no job; no notes), and none may crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "print/fuzz/PrintFuzzEntries.h"
#include "tests/tools/SeedCorpus.h"

namespace {

const std::filesystem::path kCorpus = PRINT_FUZZ_CORPUS;

TEST(PrintSeedCorpus, PrintJobs) { vistrel_tests::RunCorpus(kCorpus / "print_job", print_fuzz::ReadPrintJobInput); }
TEST(PrintSeedCorpus, PresentationStates) {
  vistrel_tests::RunCorpus(kCorpus / "presentation_state", print_fuzz::ReadPresentationStateInput);
}

}  // namespace
