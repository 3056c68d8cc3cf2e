// What a folder may hold besides the user's images: temporaries of our writers (running or
// killed), names no Referenced File ID can hold, paths longer than the system takes. None of
// them is added, moved or named in the DICOMDIR; each refused one gets one log line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/TestImages.h"
#include "tests/tools/ReadAll.h"

using namespace ORN_dicom;
using ORN_dicom::testing::TestImage;
namespace fs = std::filesystem;

namespace {

using vistrel_tests::ReadAll;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ImageFiles(TanDicomFileSet& set) {
  std::vector<std::string> files;
  for (TanPatientIE* patient : set.GetDicomDir()->Patients())
    for (TanStudyIE* study : patient->FStudies)
      for (TanSeriesIE* series : study->FSeries)
        for (TanImageIE* image : series->FImages) files.push_back(image->GetReferencedFileID());
  std::sort(files.begin(), files.end());
  return files;
}

uint32_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<uint32_t>(child);
}

class LeftoversAndNames : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("fileset_leftovers_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    folder_ = root_ / "study";
    reject_ = root_ / "reject";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root_);
  }
  static void Image(const fs::path& path, int number) {
    TestImage image;
    image.sopInstance = image.seriesUID + "." + std::to_string(number);
    image.instanceNumber = number;
    image.position = std::vector<double>{0, 0, 5.0 * number};
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage(path.string(), image));
  }
  fs::path root_, folder_, reject_;
};

// A killed writer's temporary is a full copy of the image it was rewriting, newer than it:
// taken for a file, it would displace the image. Temporaries of every naming, of a running or
// an ended writer, are passed over, and none is removed by its name: only a writer's journal
// can tell that a file is ours.
TEST_F(LeftoversAndNames, WritersTemporariesAreNeverAdoptedNorRemovedByName) {
  Image(folder_ / "IM1", 1);
  Image(folder_ / "IM2", 2);
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  const std::string stale = ".IM1." + dead + ".12.part";
  const std::string running = ".IM2." + alive + ".13.part";
  const std::string earlier = ".IM1.123456.part";  // a former naming, no process in it
  const std::string current = ".IM1.vtmp-0123456789abcdef";  // this naming, of no journal
  for (const std::string& name : {stale, running, earlier, current}) {
    fs::copy_file(folder_ / (name.find("IM2") != std::string::npos ? "IM2" : "IM1"), folder_ / name);
    std::ofstream(folder_ / name, std::ios::app | std::ios::binary) << std::string(64, '\0');  // the zero tail
  }
  const auto newer = fs::last_write_time(folder_ / "IM1") + std::chrono::hours(1);
  for (const std::string& name : {stale, running, earlier, current}) fs::last_write_time(folder_ / name, newer);

  TanDicomFileSet set(reject_.string());
  EXPECT_TRUE(set.BuildFromFolder(folder_.string(), true)) << set.GetLastError();
  EXPECT_EQ(ImageFiles(set), (std::vector<std::string>{"IM1", "IM2"}));
  EXPECT_TRUE(set.GetLeftOutFiles().empty());
  EXPECT_FALSE(fs::exists(reject_)) << "nothing was moved";
  EXPECT_FALSE(set.AddFile((folder_ / stale).string()));
  EXPECT_EQ(set.GetLastError(), "The file \"" + (folder_ / stale).string() + "\" is a temporary file of a writer.");
  EXPECT_TRUE(fs::exists(folder_ / stale));

  ASSERT_TRUE(set.BuildStacks(true));
  ASSERT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
  ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
  // Every such file stays, and no temporary of the writers themselves is left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{stale, earlier, running, current, "DICOMDIR", "IM1", "IM2"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  const std::string dicomdir = ReadAll(folder_ / "DICOMDIR");
  EXPECT_EQ(dicomdir.find(".part"), std::string::npos) << "the DICOMDIR names a temporary";
}

// Names no Referenced File ID can hold are refused once, when found, with one log line in
// which the name cannot break the lines; the file stays, and the passes after the build find
// nothing out of reach.
TEST_F(LeftoversAndNames, NamesWithControlCharactersAreRefusedOnceWithALogLine) {
  Image(folder_ / "IM1", 1);
  Image(folder_ / "bad\nname", 2);
  Image(folder_ / "tab\tname", 3);
  Image(folder_ / "back\\slash", 4);
  TanDicomFileSet set(reject_.string());
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  ASSERT_TRUE(set.FValid);
  EXPECT_EQ(ImageFiles(set), (std::vector<std::string>{"IM1"}));
  ASSERT_EQ(set.GetLeftOutFiles().size(), 3u);
  const std::vector<std::string> log = Lines(ReadAll(reject_ / TanDicomFileSet::kRejectLogName));
  ASSERT_EQ(log.size(), 3u);  // one line each, which says that the file was not moved
  std::string all;
  for (const std::string& line : log) all += line + "\n";
  for (const std::string& shown : std::vector<std::string>{"bad\\x0Aname", "tab\\x09name", "back\\x5Cslash"}) {
    SCOPED_TRACE(shown);
    EXPECT_NE(all.find("The name of the file \"" + shown + "\" cannot be a Referenced File ID.[ file: " +
                       folder_.string() + "/" + shown + "]"),
              std::string::npos)
        << all;
  }
  for (const char* name : {"bad\nname", "tab\tname", "back\\slash"}) EXPECT_TRUE(fs::exists(folder_ / name));
  ASSERT_TRUE(set.BuildStacks(true));
  EXPECT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
}

// A file whose full path is longer than the system takes is named in the log, and the build
// says that something was left out.
TEST_F(LeftoversAndNames, PathLongerThanTheSystemTakesIsLogged) {
  Image(folder_ / "IM1", 1);
  // Folders made one below the other through the current folder: no single call sees the
  // whole path.
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  const std::string component(200, 'd');
  std::string relative;
  for (int depth = 0; depth < 21; ++depth) {
    fs::create_directory(component);
    fs::current_path(component);
    relative += component + "/";
  }
  // In the deepest folder: about 4.2 KB of path, more than the system can name a folder by, so
  // that no writer of ours could record a temporary there: written above, then moved down.
  Image(folder_ / "IM2.above", 2);
  ASSERT_EQ(std::rename((folder_ / "IM2.above").c_str(), "IM2"), 0);
  fs::create_directory("short");
  fs::current_path(previous);

  TanDicomFileSet set(reject_.string());
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  ASSERT_TRUE(set.FValid);
  EXPECT_EQ(ImageFiles(set), (std::vector<std::string>{"IM1"}));
  ASSERT_FALSE(set.GetLeftOutFiles().empty());
  const std::string log = ReadAll(reject_ / TanDicomFileSet::kRejectLogName);
  EXPECT_FALSE(log.empty());
  EXPECT_NE(log.find(component + "/" + component), std::string::npos) << log.substr(0, 300);
}

// A relative reject folder of one component is looked for in the current folder of the pass,
// the file-set folder; when it is not there it is made in the program's folder.
TEST_F(LeftoversAndNames, RelativeRejectFolderOfOneComponentIsMadeInTheProgramsFolder) {
  Image(folder_ / "IM1", 1);
  std::ofstream(folder_ / "cut.dcm", std::ios::binary) << std::string(128, '\0') + "DICM";
  const std::string name = "vistrel_reject_" + std::to_string(std::random_device{}());
  const fs::path made = fs::path(TanDicomFileSet::MakeRejectFolder("")) / name;
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  fs::create_directory(root_ / name);  // in the caller's current folder: not taken
  TanDicomFileSet set(" " + name + "/ ");
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(made / "cut.dcm"));
  EXPECT_TRUE(fs::exists(made / TanDicomFileSet::kRejectLogName));
  EXPECT_EQ(set.GetRejectFolder(), made.string());
  EXPECT_TRUE(fs::is_empty(root_ / name));
  fs::remove_all(made);
  // One that lies in the file-set folder is taken there.
  fs::create_directory(folder_ / "rejected");
  std::ofstream(folder_ / "cut.dcm", std::ios::binary) << std::string(128, '\0') + "DICM";
  TanDicomFileSet inside("rejected");
  EXPECT_FALSE(inside.BuildFromFolder(folder_.string(), true));
  EXPECT_TRUE(fs::exists(folder_ / "rejected" / "cut.dcm"));
  EXPECT_EQ(inside.GetRejectFolder(), (folder_ / "rejected").string());
}

// Every writer works on a target whose name is near the limit of one file name: its
// temporary gets a short name of its own in the same folder.
TEST_F(LeftoversAndNames, WritersTakeTargetsWithNamesNearTheLimit) {
  for (const std::size_t length : {240u, 241u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path source = folder_ / "IM1";
    Image(source, 1);
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile(source.string(), false), "");
    const std::string target = (folder_ / std::string(length, 'n')).string();
    EXPECT_TRUE(file.SaveToFile(target)) << file.FLastError;
    EXPECT_TRUE(file.SaveAs(target, false)) << file.FLastError;
    EXPECT_TRUE(file.SaveAs(target, true)) << file.FLastError;
    EXPECT_EQ(ReadAll(target).substr(128, 4), "DICM");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << "a temporary is left";
    fs::remove(target);
  }
}

}  // namespace
