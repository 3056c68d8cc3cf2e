#include "platform/printing/Printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/process/Process.h"

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("printing-" + std::to_string(platform::CurrentProcessId()) + "-" + name);
}

TEST(Printing, PdfFileHoldsThePictureAtItsOwnSize) {
  std::vector<uint32_t> picture(64 * 32, 0xFF204080u);
  const auto pdf = Scratch("picture.pdf");
  ASSERT_TRUE(platform::PrintPicture(platform::kPdfPrinterPrefix + pdf.string(), 2, true, picture.data(), 64, 32));
  const std::string bytes = Slurp(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // One image object of the picture's own width and height, drawn on the page.
  EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
  EXPECT_NE(bytes.find("/Width 64"), std::string::npos);
  EXPECT_NE(bytes.find("/Height 32"), std::string::npos);
  std::filesystem::remove(pdf);
}

TEST(Printing, RefusesWhatCannotBePrinted) {
  std::vector<uint32_t> picture(4, 0xFFFFFFFFu);
  struct Case {
    std::string printer;
    const uint32_t* pixels;
    int width, height, copies;
    uint32_t error;
  } cases[] = {
      {"no such printer here", picture.data(), 2, 2, 1, platform::err::InvalidPrinterName},
      {platform::kPdfPrinterPrefix, picture.data(), 2, 2, 1, platform::err::InvalidName},
      {platform::kPdfPrinterPrefix + Scratch("a.pdf").string(), nullptr, 2, 2, 1, platform::err::InvalidParameter},
      {platform::kPdfPrinterPrefix + Scratch("b.pdf").string(), picture.data(), 0, 2, 1, platform::err::InvalidParameter},
      {platform::kPdfPrinterPrefix + Scratch("c.pdf").string(), picture.data(), 2, 2, 0, platform::err::InvalidParameter},
  };
  for (const Case& c : cases) {
    platform::SetLastError(0);
    EXPECT_FALSE(platform::PrintPicture(c.printer, c.copies, false, c.pixels, c.width, c.height)) << c.printer;
    EXPECT_EQ(platform::GetLastError(), c.error) << c.printer;
  }
  EXPECT_FALSE(std::filesystem::exists(Scratch("a.pdf")));
}

TEST(Printing, PdfIntoAMissingFolderFails) {
  std::vector<uint32_t> picture(4, 0xFFFFFFFFu);
  EXPECT_FALSE(platform::PrintPicture(platform::kPdfPrinterPrefix + Scratch("none/x.pdf").string(), 1, false,
                                      picture.data(), 2, 2));
}

}  // namespace
