// The desktop's icon of a program from its .desktop file and the picture that names: both are
// read only as plain files within their limits, links resolved, and a FIFO at either name is
// refused at once instead of waited for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/tests/BoundedFifoRead.h"
#include "platform/vcl/DesktopIcon.h"

namespace {

namespace fs = std::filesystem;

class DesktopIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("desktop_icon_" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "data" / "applications");
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* value = std::getenv(name);
      FSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_DATA_HOME", (FFolder / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (FFolder / "none").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : FSaved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(FFolder);
  }

  fs::path FFolder;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST_F(DesktopIcon, OnlyPlainFilesWithinTheirLimitsAreRead) {
  // A name no icon theme knows, so the .desktop file is what gives the icon.
  const std::string program = "/usr/bin/vistrel-desktop-icon-probe";
  const fs::path desktop = FFolder / "data" / "applications" / "vistrel-desktop-icon-probe.desktop";
  const fs::path picture = FFolder / "icon.png";
  auto writeDesktop = [&](const fs::path& at) {
    std::ofstream(at) << "[Desktop Entry]\nName=Probe\nIcon=" << picture.string() << "\n";
  };
  auto writePicture = [&](const fs::path& at) {
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(at.string()), "PNG"));
  };
  const struct {
    const char* what;
    std::function<void()> make;
    bool icon;
  } cases[] = {
      {"plain files", [&] { writeDesktop(desktop); writePicture(picture); }, true},
      {"links to plain files", [&] {
         writeDesktop(FFolder / "real.desktop");
         fs::create_symlink(FFolder / "real.desktop", desktop);
         writePicture(FFolder / "real.png");
         fs::create_symlink(FFolder / "real.png", picture);
       }, true},
      {"desktop file a FIFO", [&] { ASSERT_EQ(::mkfifo(desktop.c_str(), 0600), 0); }, false},
      {"picture a FIFO", [&] {
         writeDesktop(desktop);
         ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
       }, false},
      {"desktop file over its limit", [&] {
         writeDesktop(desktop);
         fs::resize_file(desktop, 256 * 1024 + 1);
       }, false},
      {"picture over its limit", [&] {
         writeDesktop(desktop);
         writePicture(picture);
         fs::resize_file(picture, 4 * 1024 * 1024 + 1);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& name : {desktop, picture, FFolder / "real.desktop", FFolder / "real.png"}) fs::remove(name);
    c.make();
    QImage icon;
    // Whichever of the two names holds the FIFO, a writer opened on it wakes a blocked read.
    const fs::path fifo = fs::is_fifo(fs::symlink_status(desktop)) ? desktop : picture;
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(fifo.string(), [&] { icon = DesktopProgramIcon(program, 16); }));
    EXPECT_EQ(!icon.isNull(), c.icon);
    if (!icon.isNull()) {
      EXPECT_EQ(icon.size(), QSize(16, 16));
      EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(255, 0, 0));
    }
  }
}

}  // namespace
