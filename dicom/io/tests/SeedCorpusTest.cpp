// The fuzz target's seeds, and every prefix of them, through all readers: no crash, no read
// past the data (the address sanitizer watches), and the whole seeds read.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "dicom/io/fuzz/FuzzReaders.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "tests/tools/SeedCorpus.h"

namespace ORN_dicom {
namespace {

TEST(SeedCorpus, SeedsAndTheirPrefixesPassEveryReader) {
  EnsureDDERegistry();
  vistrel_tests::ForEachSeed(DICOM_IO_CORPUS, [](const std::filesystem::path&, const std::vector<uint8_t>& bytes) {
    EXPECT_GE(fuzz::ReadAllWays(bytes.data(), bytes.size()), 4);
    vistrel_tests::ReadPrefixes(bytes, 3, fuzz::ReadAllWays);
  });
}

}  // namespace
}  // namespace ORN_dicom
