// The files of a pass read ahead on worker threads: what the pass takes, in its order, is what
// reading each file itself would have given (bad files and failing loads included), and a pass
// that stops early or throws leaves no worker behind. The folder build and the stack grouping,
// which read through it, give the records, refusals and stacks of a one-by-one read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/files/TiaFileManager.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/set/TanFilePlacer.h"
#include "fileset/set/TanHeaderReadAhead.h"
#include "fileset/stacks/FileSetSeriesWork.h"
#include "fileset/stacks/SeriesHeadersAhead.h"
#include "fileset/stacks/TanStackBuilder.h"
#include "fileset/testing/TestImages.h"
#include "tests/tools/ReadAll.h"

using namespace ORN_dicom;
using ORN_dicom::testing::TestImage;
namespace fs = std::filesystem;

namespace {

class HeaderReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("fileset_readahead_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "sub");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Images of three series, their instance numbers out of name order, with z along them; a
  // slice out of the plane of its series makes a second stack there.
  void Images(int perSeries) {
    for (int s = 1; s <= 3; ++s)
      for (int k = 1; k <= perSeries; ++k) {
        TestImage image;
        image.seriesUID = "1.2.3.4.1." + std::to_string(s);
        image.sopInstance = image.seriesUID + "." + std::to_string(k);
        image.instanceNumber = perSeries + 1 - k;
        image.position = std::vector<double>{0, 0, 2.5 * k};
        if (s == 2 && k == 3) image.orientation = {0, 1, 0, 0, 0, 1};
        const std::string name = (s == 3 ? "sub/s" : "s") + std::to_string(s) + "_" + std::to_string(k) + ".dcm";
        ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / name).string(), image));
      }
  }
  // Files among the images that cannot be added: no header after the marker, cut short, the
  // same SOP instance as another image, and a FIFO (never waited on).
  void BadFiles() {
    std::ofstream(folder_ / "garbage.dcm", std::ios::binary) << std::string(128, '\0') + "DICM" + std::string(40, '\xff');
    const std::string full = vistrel_tests::ReadAll(folder_ / "s1_1.dcm");
    std::ofstream(folder_ / "s1_0cut.dcm", std::ios::binary) << full.substr(0, full.size() / 3);
    std::ofstream(folder_ / "sub/twin.dcm", std::ios::binary) << vistrel_tests::ReadAll(folder_ / "s2_2.dcm");
    ASSERT_EQ(::mkfifo((folder_ / "pipe.dcm").c_str(), 0600), 0);
  }
  // Two patients of two images each whose names are in other character sets (JIS X 0208 by
  // escapes, Latin-1), each in a study and series of its own.
  void CharacterSetImages() {
    const struct {
      const char* id;
      const char* characterSet;
      const char* name;
    } patients[] = {
        {"PJ", "\\ISO 2022 IR 87", "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B"},
        {"PL", "ISO_IR 100", "M\xfcller^J\xfcrgen"},
    };
    for (const auto& patient : patients)
      for (int k = 1; k <= 2; ++k) {
        TestImage image;
        image.patientID = patient.id;
        image.patientName = patient.name;
        image.studyUID = std::string("1.2.3.5.") + (patient.id[1] == 'J' ? "1" : "2");
        image.seriesUID = image.studyUID + ".1";
        image.sopInstance = image.seriesUID + "." + std::to_string(k);
        image.instanceNumber = k;
        image.position = std::vector<double>{0, 0, 2.5 * k};
        image.extra = [set = std::string(patient.characterSet)](TanDDESet<iDDE>& data, iDDEFactory& factory) {
          data.Insert(factory.MakeDDE(0x0008, 0x0005, 1, set.c_str()));
        };
        const std::string name = "cs_" + std::string(patient.id) + "_" + std::to_string(k) + ".dcm";
        ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / name).string(), image));
      }
  }

  fs::path folder_;
};

std::string SopInstance(TanDicomFileObject& file) {
  iDDE* e = file.FDataSet.Find(tag::SOPInstanceUID);
  return e ? e->GetString() : std::string("-");
}

// What one read gave: its error text, or the SOP instance of the file read.
std::string Outcome(TanDicomFileObject& file, const std::string& error) {
  return error.empty() ? "read " + SopInstance(file) : "error " + error;
}

}  // namespace

TEST_F(HeaderReadAhead, GivesInOrderWhatEachFileReadItselfGives) {
  Images(8);
  BadFiles();
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(folder_)) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  // A path that names nothing, a folder, and no path at all.
  paths.insert(paths.begin() + 3, (folder_ / "gone.dcm").string());
  paths.push_back((folder_ / "sub").string());
  paths.insert(paths.begin() + 10, std::string());

  std::vector<std::string> serial;
  for (const std::string& path : paths) {
    TanDicomFileObject file;
    const std::string error = TanGeneralDirectoryInfo::ReadForAdding(file, path);
    serial.push_back(Outcome(file, error));
  }
  ASSERT_EQ(std::count_if(serial.begin(), serial.end(), [](const std::string& s) { return s.rfind("read", 0) == 0; }),
            25);  // 24 images and the twin

  for (const std::size_t threads : {1u, 2u, 3u, 8u, 0u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TanHeaderReadAhead ahead(paths, &TanGeneralDirectoryInfo::ReadForAdding, threads);
    std::vector<std::string> taken;
    for (size_t i = 0; i < paths.size(); ++i) {
      TanHeaderReadAhead::TanRead read = ahead.Take();
      ASSERT_TRUE(read.file);
      taken.push_back(Outcome(*read.file, read.error));
      if (i % 2) ahead.GiveBack(std::move(read.file));
    }
    EXPECT_EQ(taken, serial);
  }
}

TEST_F(HeaderReadAhead, ALoadThatThrowsIsThrownByItsTakeOnly) {
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(std::to_string(i));
  for (const std::size_t threads : {1u, 4u}) {
    TanHeaderReadAhead ahead(paths, [](TanDicomFileObject&, const std::string& path) -> std::string {
      if (path == "7") throw std::runtime_error("seven");
      if (path == "8") throw 8;
      return path;
    }, threads);
    for (int i = 0; i < 40; ++i) {
      if (i == 7) {
        EXPECT_THROW(
            try { ahead.Take(); } catch (const std::runtime_error& e) {
              EXPECT_STREQ(e.what(), "seven");
              throw;
            },
            std::runtime_error);
      } else if (i == 8) {
        EXPECT_THROW(ahead.Take(), int);
      } else {
        EXPECT_EQ(ahead.Take().error, std::to_string(i));
      }
    }
  }
}

TEST_F(HeaderReadAhead, APassThatStopsEarlyReadsAFewAheadAndJoinsItsWorkers) {
  std::vector<std::string> paths(5000, "x");
  std::atomic<int> loads{0}, running{0};
  for (const int takes : {0, 1, 30}) {
    loads = 0;
    {
      TanHeaderReadAhead ahead(paths, [&](TanDicomFileObject&, const std::string&) {
        ++running;
        ++loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
        return std::string();
      }, 4);
      for (int i = 0; i < takes; ++i) ahead.Take();
      // A pass that throws leaves the same way: through the destructor.
    }
    // Joined: no load runs after the destructor, and no more than the depth was read ahead
    // (a file a worker had not ready in time was read by its take as well).
    EXPECT_EQ(running.load(), 0);
    EXPECT_LE(loads.load(), 2 * takes + static_cast<int>(TanHeaderReadAhead::kDepth));
  }
}

TEST_F(HeaderReadAhead, ASkipPassesOverFilesUnreadOutsideTheWindow) {
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) paths.push_back(std::to_string(i));
  for (const std::size_t threads : {1u, 4u}) {
    std::mutex mutex;
    std::set<std::string> loaded;
    TanHeaderReadAhead ahead(
        paths,
        [&](TanDicomFileObject&, const std::string& path) {
          std::lock_guard<std::mutex> lock(mutex);
          loaded.insert(path);
          return path;
        },
        threads);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ahead.Take().error, paths[static_cast<size_t>(i)]);
    ahead.Skip(150);
    EXPECT_EQ(ahead.Taken(), 153u);
    EXPECT_EQ(ahead.Take().error, "153");
    ahead.Skip(0);
    EXPECT_EQ(ahead.Take().error, "154");
    // Past the window when the skip came: never read.
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (std::size_t i = 3 + TanHeaderReadAhead::kDepth; i < 153; ++i)
        EXPECT_EQ(loaded.count(paths[i]), 0u) << i;
    }
    ahead.Skip(1000);  // to the end and no further
    EXPECT_EQ(ahead.Taken(), paths.size());
  }
}

TEST_F(HeaderReadAhead, TheSeriesRunsAreTakenWhereTheirFilesAreAsked) {
  Images(8);
  auto run = [&](int series) {
    std::vector<std::string> paths;
    for (int k = 1; k <= 8; ++k)
      paths.push_back((folder_ / ((series == 3 ? "sub/s" : "s") + std::to_string(series) + "_" +
                                  std::to_string(k) + ".dcm"))
                          .string());
    return paths;
  };
  auto expected = [](const std::vector<std::string>& paths) {
    std::vector<std::string> outcomes;
    for (const std::string& path : paths) {
      TanDicomFileObject file;
      outcomes.push_back(Outcome(file, TanSeriesHeadersAhead::Load(file, path)));
    }
    return outcomes;
  };
  auto take = [](TanHeaderReadAhead& ahead, std::size_t n) {
    std::vector<std::string> outcomes;
    for (std::size_t i = 0; i < n; ++i) {
      TanHeaderReadAhead::TanRead read = ahead.Take();
      outcomes.push_back(Outcome(*read.file, read.error));
    }
    return outcomes;
  };
  EXPECT_EQ(TanSeriesHeadersAhead::Current(), nullptr);
  // Four series (their records stand for by these keys), the last with the files of the first.
  const int series[4] = {};
  TanSeriesHeadersAhead headers(
      {{&series[0], run(1)}, {&series[1], run(2)}, {&series[2], run(3)}, {&series[3], run(1)}});
  const TanSeriesHeadersAhead::Scope scope(headers);
  EXPECT_EQ(TanSeriesHeadersAhead::Current(), &headers);

  // The second series asked first: the first run is passed over.
  TanHeaderReadAhead* ahead = headers.At(&series[1], 8);
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(ahead->Taken(), 8u);
  EXPECT_EQ(take(*ahead, 8), expected(run(2)));
  // A series of another count, one that has no run, and a run left behind (a series grouped
  // again) are not here.
  EXPECT_EQ(headers.At(&series[2], 7), nullptr);
  EXPECT_EQ(headers.At(&headers, 8), nullptr);
  EXPECT_EQ(headers.At(&series[1], 8), nullptr);
  EXPECT_EQ(ahead->Taken(), 16u);
  // A grouping that stopped part way: the next run starts where it should.
  ASSERT_EQ(headers.At(&series[2], 8), ahead);
  take(*ahead, 3);
  ASSERT_EQ(headers.At(&series[3], 8), ahead);
  EXPECT_EQ(ahead->Taken(), 24u);
  EXPECT_EQ(take(*ahead, 8), expected(run(1)));
  EXPECT_EQ(headers.At(&series[0], 8), nullptr);
}

TEST_F(HeaderReadAhead, ThePlacerGivesEachFilesOutcomeInOrderAndStopsWithItsCaller) {
  Images(10);
  BadFiles();
  // Named relative to the folder, as the folder build names them.
  fileset_files::TanCurrentFolder current(folder_.string());
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(folder_))
    if (e.is_regular_file()) paths.push_back(fs::relative(e.path(), folder_).string());
  std::sort(paths.begin(), paths.end());
  // The image the twin (a newer copy) displaced, once more: refused as a duplicate now.
  paths.push_back("s2_2.dcm");

  // What adding the files one by one on this thread gives, file by file.
  auto describe = [](const std::string& error, bool duplicate,
                     const std::vector<TanDuplicateFile>& displaced) {
    std::string line = error.empty() ? "placed" : (duplicate ? "duplicate " : "refused ") + error;
    for (const TanDuplicateFile& file : displaced) line += " | displaced " + file.path + ": " + file.reason;
    return line;
  };
  std::vector<std::string> serial;
  TanDicomDirObject serialDir;
  TanGeneralDirectoryInfo& serialTree = serialDir.DirectoryInfo().Tree();
  for (const std::string& path : paths) {
    const std::string error = serialTree.AddFile(path);
    serial.push_back(
        describe(error, serialTree.LastAddRefusedAsDuplicate(), serialTree.TakeDuplicateFiles()));
  }
  ASSERT_EQ(std::count(serial.begin(), serial.end(), "placed"), 30);
  ASSERT_EQ(std::count_if(serial.begin(), serial.end(),
                          [](const std::string& s) { return s.find("| displaced") != std::string::npos; }),
            1);
  ASSERT_EQ(serial.back().rfind("duplicate ", 0), 0u);

  for (const std::size_t readers : {1u, 4u}) {
    SCOPED_TRACE("readers " + std::to_string(readers));
    TanDicomDirObject dir;
    TanFilePlacer placer(dir.DirectoryInfo().Tree(), paths, readers);
    std::vector<std::string> placed;
    for (size_t i = 0; i < paths.size(); ++i) {
      const TanFilePlacer::TanPlaced outcome = placer.Next();
      placed.push_back(describe(outcome.error, outcome.duplicate, outcome.displaced));
    }
    EXPECT_EQ(placed, serial);
  }

  // A caller that stops after a few files (a closure that throws leaves the same way): the
  // placer is joined on its way out, and the tree it leaves is whole and can be read.
  for (const size_t taken : {0u, 1u, 7u}) {
    SCOPED_TRACE("taken " + std::to_string(taken));
    TanDicomDirObject dir;
    size_t placedGiven = 0;
    {
      TanFilePlacer placer(dir.DirectoryInfo().Tree(), paths, 2);
      for (size_t i = 0; i < taken; ++i) placedGiven += placer.Next().error.empty() ? 1 : 0;
    }
    size_t images = 0;
    for (TanPatientIE* patient : dir.Patients())
      for (TanStudyIE* study : patient->FStudies)
        for (TanSeriesIE* series : study->FSeries) images += static_cast<size_t>(series->GetImageCount());
    // At least the images given out as placed (the first sorted paths are the files that are
    // not images); at most every image, however far the placer got before it stopped.
    EXPECT_GE(images, placedGiven);
    EXPECT_LE(images, 30u);
  }
}

TEST_F(HeaderReadAhead, AFolderBuildGivesTheRecordsRefusalsAndStacksOfAOneByOneRead) {
  Images(12);
  BadFiles();
  CharacterSetImages();
  InstallFileSetSeriesWork();

  // Built from the folder, through the read-ahead.
  TanDicomFileSet set;
  std::vector<std::string> done;
  set.OnFileDone = [&](int32_t, int32_t, const char* path) { done.push_back(path); };
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), false));
  ASSERT_TRUE(set.FValid);
  ASSERT_TRUE(set.BuildStacks(true));

  // The same Part 10 files added one by one, in the order of the folder's listing.
  TStringList listed, unreadable;
  TiaFileManager().GetContainedFileList(listed, folder_.string(), unreadable);
  std::vector<std::string> expectedDone, expectedErrors;
  TanDicomDirObject serial;
  {
    fileset_files::TanCurrentFolder current(folder_.string());
    for (int i = 0; i < listed.Count(); ++i) {
      const std::string entry = listed.Strings[i];
      if (fileset_files::TestPart10File(entry) != fileset_files::Part10Test::Part10) continue;
      const std::string error = serial.AddFile(entry);
      // A file that lost a duplicate contest is named before the one added.
      for (const TanDuplicateFile& displaced : serial.DirectoryInfo().Tree().TakeDuplicateFiles())
        if (!displaced.path.empty()) expectedErrors.push_back(displaced.reason);
      if (error.empty()) expectedDone.push_back(folder_.string() + "/" + entry);
      else expectedErrors.push_back(error);
    }
    for (TanPatientIE* patient : serial.Patients())
      for (TanStudyIE* study : patient->FStudies)
        for (TanSeriesIE* series : study->FSeries) ASSERT_TRUE(RebuildSeriesStacks(*series));
  }
  EXPECT_EQ(done, expectedDone);
  std::vector<std::string> errors;
  for (const auto& left : set.GetLeftOutFiles())
    if (left.reason.find("not a DICOM file") == std::string::npos) errors.push_back(left.reason);
  EXPECT_EQ(errors, expectedErrors);
  EXPECT_EQ(errors.size(), 3u);  // the garbage, the cut file and the twin; the FIFO is no Part 10 file

  // The same records, and the same stacks with their images and icons.
  auto describe = [](TanDicomDirObject& dir) {
    std::vector<std::string> lines;
    for (TanPatientIE* patient : dir.Patients())
      for (TanStudyIE* study : patient->FStudies)
        for (TanSeriesIE* series : study->FSeries) {
          lines.push_back("series " + series->GetSeriesInstanceUID());
          for (TanImageIE* image : series->FImages) lines.push_back(" image " + image->GetReferencedFileID());
          for (TanPrivateIE* stack : series->FPrivateRecords) {
            std::string entries = " stack";
            for (int32_t v = 0; v < stack->GetStackImageCount(); ++v)
              entries += " " + std::to_string(stack->GetStackImageIndex(v)) + "/" +
                         std::to_string(stack->GetStackFrameNumber(v));
            iDDE* icon = stack->GetIconImageSequence();
            lines.push_back(entries + (icon ? " icon of " + std::to_string(icon->Size()) + " bytes" : " no icon"));
          }
        }
    return lines;
  };
  const std::vector<std::string> built = describe(*set.GetDicomDir());
  // The serial tree made its icons itself; the file set's were made on the icon thread.
  EXPECT_EQ(built, describe(serial));
  // Each series one stack of its 12 images in instance order, but the second: its slice out of
  // the plane (instance 10) opens a stack that the two after it continue.
  std::vector<std::string> stacks;
  bool ofImages = false;  // a line of the three series of Images
  for (const std::string& line : built) {
    if (line.rfind("series ", 0) == 0) ofImages = line.rfind("series 1.2.3.4.1.", 0) == 0;
    if (ofImages && line.rfind(" stack", 0) == 0) stacks.push_back(line.substr(0, line.find(" icon")));
  }
  const std::string all = " stack 0/0 1/0 2/0 3/0 4/0 5/0 6/0 7/0 8/0 9/0 10/0 11/0";
  EXPECT_EQ(stacks, (std::vector<std::string>{all, " stack 0/0 1/0 2/0 3/0 4/0 5/0 6/0 7/0 8/0", " stack 9/0 10/0 11/0",
                                              all}));
  EXPECT_EQ(std::count_if(built.begin(), built.end(),
                          [](const std::string& line) { return line.find(" icon of ") != std::string::npos; }),
            6);

  // The names read back in their character sets, as the one-by-one read gives them.
  auto names = [](TanDicomDirObject& dir) {
    std::map<std::string, std::wstring> shown;
    for (TanPatientIE* patient : dir.Patients()) shown[patient->GetPatientID()] = patient->GetPatientNameW();
    return shown;
  };
  const std::map<std::string, std::wstring> shown = names(*set.GetDicomDir());
  EXPECT_EQ(shown, names(serial));
  EXPECT_EQ(shown.at("PJ"), L"Yamada^Tarou=\u5c71\u7530^\u592a\u90ce");
  EXPECT_EQ(shown.at("PL"), L"M\u00fcller^J\u00fcrgen");
}
