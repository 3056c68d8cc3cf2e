// How a PDF of the page printer reaches the disk: whole under its name or not at all. A file
// that was there is replaced only by a whole new document, a symbolic link at the name is
// replaced (the file it points to stays as it was), and a write that fails part-way (the
// file-size limit standing in for a full disk) fails the print, keeps the old file byte for
// byte and leaves no temporary behind.
#include "platform/vcl/Printers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/files/tests/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using vistrel_test::ReadAll;
using vistrel_test::TempFolder;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A page of noise, which no compression makes small: its PDF is some hundreds of KiB.
bool PrintNoise(const std::string& pdf, std::string& error) {
  auto printer = platform::PagePrinter::Open(pdf, "", false, error);
  if (!printer) return false;
  std::vector<uint32_t> pixels(512 * 512);
  std::mt19937 random(7);
  for (uint32_t& p : pixels) p = 0xFF000000u | (random() & 0xFFFFFFu);
  printer->DrawText(0, 0, 40, "Noise");
  printer->DrawPicture(0, 60, 1024, 1024, pixels.data(), 512, 512);
  return printer->End(&error);
}

// Lowers the process's file-size limit (the soft one) while it lives: a write past it fails as
// a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  bool Set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

TEST(PagePrinterPdf, ANewDocumentReplacesTheFileAtItsNameOrALinkThereOnlyWhenWhole) {
  struct Case {
    const char* what;
    bool link;      // the name is a symbolic link to a file outside the folder
    rlim_t limit;   // 0: none
    bool printed;
  } cases[] = {
      {"a file at the name", false, 0, true},
      {"a link at the name", true, 0, true},
      {"a full disk under a file", false, 16 * 1024, false},
      {"a full disk under a link", true, 16 * 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const std::string folder = root.MakeFolder("pdf");
    const std::string victim = root.Write("victim.pdf", "the victim's own bytes");
    const std::string pdf = folder + "/page.pdf";
    const std::string old = "an earlier print that must stay whole";
    if (c.link) fs::create_symlink(victim, pdf);
    else root.Write("pdf/page.pdf", old);

    std::string error;
    bool printed = false;
    if (c.limit != 0) {
      FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.Set());
      printed = PrintNoise(pdf, error);
    } else {
      printed = PrintNoise(pdf, error);
    }

    EXPECT_EQ(printed, c.printed) << error;
    EXPECT_EQ(ReadAll(victim), "the victim's own bytes");
    // Nothing but the document under its name: no temporary, whatever became of the print.
    EXPECT_EQ(Names(folder), std::set<std::string>{"page.pdf"});
    if (c.printed) {
      EXPECT_FALSE(fs::is_symlink(pdf));
      EXPECT_EQ(ReadAll(pdf).rfind("%PDF-", 0), 0u);
      const std::string bytes = ReadAll(pdf);
      EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << "the document ends whole";
    } else {
      EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
      if (c.link) EXPECT_TRUE(fs::is_symlink(pdf));
      else EXPECT_EQ(ReadAll(pdf), old);
    }
  }
}

// A file named like a temporary of an earlier naming, even with this process's id, is no
// business of the writer: it stays as it was.
TEST(PagePrinterPdf, ATakenTemporaryNameIsPassedOverAndKept) {
  TempFolder root;
  const std::string folder = root.MakeFolder("pdf");
  const std::string taken = ".page.pdf." + std::to_string(::getpid()) + ".part";
  root.Write("pdf/" + taken, "another writer's");
  std::string error;
  EXPECT_TRUE(PrintNoise(folder + "/page.pdf", error)) << error;
  EXPECT_EQ(ReadAll(folder + "/" + taken), "another writer's");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"page.pdf", taken}));
  EXPECT_EQ(ReadAll(folder + "/page.pdf").rfind("%PDF-", 0), 0u);
}

// Nothing is left in a folder where the document cannot be made; the caller hears why.
TEST(PagePrinterPdf, AFolderThatCannotTakeTheDocumentFailsTheOpen) {
  TempFolder root;
  std::string error;
  EXPECT_EQ(platform::PagePrinter::Open(root / "missing/page.pdf", "", false, error), nullptr);
  EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
  EXPECT_TRUE(Names(root.Path()).empty());
}

}  // namespace
