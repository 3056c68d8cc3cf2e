// Every file of the fuzz target's seed corpus through the protocol-file reader as a plain
// regression test: files named valid_* read, bad_* are refused with a one-line reason, and every
// prefix of each is read or refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/hangwright/fuzz/FuzzEntries.h"
#include "tests/tools/SeedCorpus.h"

namespace {

TEST(SeedCorpus, ProtocolFileReader) {
  vistrel_tests::RunCorpus(std::filesystem::path(HANGWRIGHT_CORPUS) / "hanging_protocol",
                           hangwright::fuzz::ReadProtocolInput, 7);
}

}  // namespace
