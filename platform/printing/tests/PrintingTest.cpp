/*
 * Tests PrintPicture through its PDF target, which needs no printer, and reads the written file
 * back as bytes or as extracted text. The refusals are checked by return value and last error. The
 * files go to the temporary folder, and the tests that write one remove it at their end.
 */
#include "platform/printing/Printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/process/Process.h"
#include "tests/tools/ReadAll.h"

namespace {

using vistrel_tests::ReadAll;

// The process id in the name keeps test programs that run at the same time off each other's files.
std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("printing-" + std::to_string(platform::CurrentProcessId()) + "-" + name);
}

TEST(Printing, PdfFileHoldsThePictureAtItsOwnSize) {
  std::vector<uint32_t> picture(64 * 32, 0xFF204080u);
  const auto pdf = Scratch("picture.pdf");
  ASSERT_TRUE(platform::PrintPicture(platform::kPdfPrinterPrefix + pdf.string(), 2, true, picture.data(), 64, 32));
  const std::string bytes = ReadAll(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // One image object of the picture's own width and height, drawn on the page.
  EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
  // The picture's own 64 x 32 must arrive, whatever size it is drawn at: scaling belongs to the
  // page, not to the pixels. The plain search relies on the image's dictionary standing
  // uncompressed in the file.
  EXPECT_NE(bytes.find("/Width 64"), std::string::npos);
  EXPECT_NE(bytes.find("/Height 32"), std::string::npos);
  std::filesystem::remove(pdf);
}

// The header lines say whose picture it is, above it on the page, each on its own line.
TEST(Printing, TheHeaderLinesStandAboveThePicture) {
  std::vector<uint32_t> picture(64 * 32, 0xFF204080u);
  const auto pdf = Scratch("header.pdf");
  ASSERT_TRUE(platform::PrintPicture(platform::kPdfPrinterPrefix + pdf.string(), 1, false, picture.data(), 64, 32,
                                     {"Patient: Keys, Kim   ID: KEY40", "Study date: 2026-01-10\nHarbour", "Image 7"}));
  const std::string text = "pdftotext -layout '" + pdf.string() + "' '" + pdf.string() + ".txt'";
  // Needs pdftotext on the machine; without it the test stops here.
  ASSERT_EQ(std::system(text.c_str()), 0);
  const std::string lines = ReadAll(pdf.string() + ".txt");
  // The second entry was passed with a line break before "Harbour"; it is looked for with a blank
  // there.
  const size_t patient = lines.find("Patient: Keys, Kim"), study = lines.find("Study date: 2026-01-10 Harbour"),
               image = lines.find("Image 7");
  EXPECT_NE(patient, std::string::npos) << lines;
  EXPECT_NE(study, std::string::npos) << lines;
  EXPECT_NE(image, std::string::npos) << lines;
  // Offsets in the extracted text stand for the order down the page. A missing line would give
  // npos, the largest value, and could pass as the later one, hence the separate checks above.
  EXPECT_LT(patient, study);
  EXPECT_LT(study, image);
  std::filesystem::remove(pdf);
  std::filesystem::remove(pdf.string() + ".txt");
}

TEST(Printing, RefusesWhatCannotBePrinted) {
  std::vector<uint32_t> picture(4, 0xFFFFFFFFu);
  // Each row breaks one rule and keeps the others, so the code it expects points to a single check
  // in PrintPicture.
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
    // Cleared for each row: the last three expect the same code, and one left over from the row
    // before would pass for a new one.
    platform::SetLastError(0);
    EXPECT_FALSE(platform::PrintPicture(c.printer, c.copies, false, c.pixels, c.width, c.height)) << c.printer;
    EXPECT_EQ(platform::GetLastError(), c.error) << c.printer;
  }
  EXPECT_FALSE(std::filesystem::exists(Scratch("a.pdf")));
}

// Nothing creates the folder, so opening the page has to fail after the name itself was accepted.
TEST(Printing, PdfIntoAMissingFolderFails) {
  std::vector<uint32_t> picture(4, 0xFFFFFFFFu);
  EXPECT_FALSE(platform::PrintPicture(platform::kPdfPrinterPrefix + Scratch("none/x.pdf").string(), 1, false,
                                      picture.data(), 2, 2));
}

}  // namespace
