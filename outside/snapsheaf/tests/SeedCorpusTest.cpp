// Every file of the fuzz target's seed corpus goes through the job document reader as a plain
// regression test: the valid seeds must read, the broken ones must be refused with a reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "outside/snapsheaf/fuzz/FuzzEntries.h"
#include "tests/tools/SeedCorpus.h"

namespace {

TEST(SeedCorpus, JobDocumentReader) {
  vistrel_tests::RunCorpus(std::filesystem::path(SNAPSHEAF_CORPUS) / "export_job", snapsheaf::fuzz::ReadJobInput);
}

}  // namespace
