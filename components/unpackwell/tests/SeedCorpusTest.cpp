// Every file of the fuzz targets' seed corpus goes through the decoders as a plain regression
// test: malformed streams must fail cleanly, the valid seeds must decode.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/unpackwell/fuzz/FuzzEntries.h"
#include "tests/tools/SeedCorpus.h"

namespace {

const std::filesystem::path kCorpus = UNPACKWELL_CORPUS;

TEST(SeedCorpus, JpegDecoder) { vistrel_tests::RunCorpus(kCorpus / "jpeg_decode", unpackwell::fuzz::DecodeJpegInput); }
TEST(SeedCorpus, RleDecoder) { vistrel_tests::RunCorpus(kCorpus / "rle_decode", unpackwell::fuzz::DecodeRleInput); }

}  // namespace
