#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/proxy/tests/ProxyTestFolder.h"
#include "platform/files/FileAttributes.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

using namespace ORN_dicom;
using namespace proxy_test;
namespace attr = platform::attr;

namespace {

// Only the bits of the hand-over protocol.
uint32_t ProtocolBits(const fs::path& path) {
  const uint32_t word = platform::GetFileAttributes(path.string());
  if (word == platform::kInvalidFileAttributes) return word;
  return word & (attr::ReadOnly | attr::Hidden | attr::Archive | attr::Offline);
}

void SetBits(const fs::path& path, uint32_t bits) {
  ASSERT_TRUE(platform::SetFileAttributes(path.string(), attr::Normal));
  ASSERT_TRUE(platform::SetFileAttributes(path.string(), bits == 0 ? attr::Normal : bits)) << path;
}

class KeyObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ScratchFolder("proxy_keys");
    set_ = folder_ / "set";
    WriteImage(set_ / "IM1", "1.2.3.1", 1);
    SaveDicomDir(set_);
    keys_ = set_ / "KEYS";
    fs::create_directories(keys_ / "SUB");
    window_ = std::make_unique<platform::Window>([this](uint32_t message, platform::WParam w, platform::LParam l) {
      if (message == proxy_code::kKeyObjectSavedMessage) posted_.push_back({static_cast<int>(w), static_cast<int>(l)});
      return platform::LResult{0};
    });
    proxy_ = NewLocalFileSetProxy((set_ / "DICOMDIR").string().c_str());
    ASSERT_NE(proxy_, nullptr);
  }
  void TearDown() override {
    // Read-only files of the scratch folder must become writable to be removed.
    for (const auto& e : fs::recursive_directory_iterator(folder_))
      if (e.is_regular_file()) platform::SetFileAttributes(e.path().string(), attr::Normal);
    window_.reset();
    fs::remove_all(folder_);
  }

  // The Referenced File IDs of the images in the saved DICOMDIR.
  std::vector<std::string> SavedImages() {
    TanDicomFileSet fileSet;
    EXPECT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string())) << fileSet.GetLastError();
    std::vector<std::string> ids;
    if (!fileSet.GetDicomDir()) return ids;
    for (int32_t p = 0; p < fileSet.GetDicomDir()->Patients().Count(); ++p)
      for (int32_t s = 0; s < fileSet.GetDicomDir()->Patients().At(p)->FStudies.Count(); ++s) {
        TanStudyIE* study = fileSet.GetDicomDir()->Patients().At(p)->FStudies.At(s);
        for (int32_t r = 0; r < study->FSeries.Count(); ++r)
          for (int32_t i = 0; i < study->FSeries.At(r)->FImages.Count(); ++i)
            ids.push_back(study->FSeries.At(r)->FImages.At(i)->GetReferencedFileID());
      }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  struct Posted {
    int wParam, lParam;
  };
  fs::path folder_, set_, keys_;
  std::unique_ptr<platform::Window> window_;
  std::vector<Posted> posted_;
  iDICOM_FILE_SET_PROXY* proxy_ = nullptr;
};

// The codes travel in window messages (the key-image reports, lParam) and in the host's
// answers: their numbers never change.
TEST(ProxyCodes, KeepTheNumbersTheyTravelAs) {
  static_assert(std::is_same_v<std::underlying_type_t<proxy_code::TProxyCode>, int32_t>);
  const std::vector<std::pair<proxy_code::TProxyCode, int32_t>> codes = {
      {proxy_code::kDone, 0},      {proxy_code::kBadArgument, 1}, {proxy_code::kFailed, 5},
      {proxy_code::kException, 6}, {proxy_code::kNotPresent, 7},  {proxy_code::kNotSupported, 8}};
  for (const auto& [code, number] : codes) EXPECT_EQ(int32_t(code), number);
  EXPECT_EQ(proxy_code::kKeyObjectSavedMessage, 0x8407u);
}

TEST_F(KeyObjects, OnlyReadyFilesAreTakenAddedAndReported) {
  struct Case {
    const char* name;
    uint32_t bits;
    bool ready;
  } cases[] = {
      {"READY.ornkitmp", attr::ReadOnly | attr::Archive, true},
      {"SUB/DEEP.ornkitmp", attr::ReadOnly | attr::Archive, true},
      {"HIDDEN.ornkitmp", attr::ReadOnly | attr::Archive | attr::Hidden, false},
      {"WRITABLE.ornkitmp", attr::Archive, false},
      {"NOARCH.ornkitmp", attr::ReadOnly, false},
      {"TAKEN.ornkitmp", attr::Offline, false},
      {"OFFLINE.ornkitmp", attr::ReadOnly | attr::Archive | attr::Offline, false},
  };
  int number = 10;
  for (const Case& c : cases) {
    WriteImage(keys_ / c.name, "1.2.3.7", ++number);
    SetBits(keys_ / c.name, c.bits);
  }
  EXPECT_EQ(proxy_->CallSaveKeyObjects(keys_.string().c_str(), window_->Handle()), proxy_code::kDone);
  platform::ProcessMessages();

  ASSERT_EQ(posted_.size(), 2u) << "one message per ready file";
  for (const Posted& p : posted_) {
    EXPECT_EQ(p.wParam, 0);
    EXPECT_EQ(p.lParam, proxy_code::kDone);
  }
  for (const Case& c : cases)
    EXPECT_EQ(ProtocolBits(keys_ / c.name), c.ready ? attr::Offline : c.bits) << c.name;
  // Copied into the file set's own folder under file IDs of the standard's form.
  EXPECT_EQ(SavedImages(), (std::vector<std::string>{"IM1", "KEYOBJ\\KO000001", "KEYOBJ\\KO000002"}));
}

TEST_F(KeyObjects, FilesFromOutsideTheFolderAreReferencedRelativeToIt) {
  // The key-image folder lies beside the file set, not in it.
  const fs::path outside = folder_ / "keys_elsewhere";
  // Numbered as its writer numbers a new series (after the study's highest): copied byte for byte.
  WriteImage(outside / "OUT.ornkitmp", "1.2.3.8", 1, "PID1", "2");
  SetBits(outside / "OUT.ornkitmp", attr::ReadOnly | attr::Archive);
  const std::string original = ReadAll(outside / "OUT.ornkitmp");
  EXPECT_EQ(proxy_->CallSaveKeyObjects(outside.string().c_str(), window_->Handle()), proxy_code::kDone);
  platform::ProcessMessages();
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].lParam, proxy_code::kDone);
  EXPECT_EQ(SavedImages(), (std::vector<std::string>{"IM1", "KEYOBJ\\KO000001"}));
  EXPECT_EQ(ReadAll(set_ / "KEYOBJ" / "KO000001"), original);
  EXPECT_EQ(ReadAll(outside / "OUT.ornkitmp"), original);
  EXPECT_EQ(ProtocolBits(outside / "OUT.ornkitmp"), attr::Offline);
}

TEST_F(KeyObjects, LinksOutOfTheFolderAreNotFollowed) {
  // Ready key images elsewhere, reached through a link to their folder and a link to a file:
  // neither is taken, reported or added.
  const fs::path elsewhere = folder_ / "elsewhere";
  WriteImage(elsewhere / "FAR.ornkitmp", "1.2.3.7", 1);
  SetBits(elsewhere / "FAR.ornkitmp", attr::ReadOnly | attr::Archive);
  WriteImage(elsewhere / "ONE.ornkitmp", "1.2.3.7", 2);
  SetBits(elsewhere / "ONE.ornkitmp", attr::ReadOnly | attr::Archive);
  fs::create_directory_symlink(elsewhere, keys_ / "LINKED");
  fs::create_symlink(elsewhere / "ONE.ornkitmp", keys_ / "ONE.ornkitmp");
  WriteImage(keys_ / "SUB" / "OWN.ORNKITMP", "1.2.3.7", 3);
  SetBits(keys_ / "SUB" / "OWN.ORNKITMP", attr::ReadOnly | attr::Archive);
  // A pipe whose word reads as ready is no key image either: opening it would wait for a writer.
  ASSERT_EQ(::mkfifo((keys_ / "PIPE.ornkitmp").c_str(), 0444), 0);

  EXPECT_EQ(proxy_->CallSaveKeyObjects(keys_.string().c_str(), window_->Handle()), proxy_code::kDone);
  platform::ProcessMessages();
  ASSERT_EQ(posted_.size(), 1u) << "only the folder's own key image";
  EXPECT_EQ(ProtocolBits(keys_ / "SUB" / "OWN.ORNKITMP"), attr::Offline);
  EXPECT_EQ(ProtocolBits(elsewhere / "FAR.ornkitmp"), attr::ReadOnly | attr::Archive);
  EXPECT_EQ(ProtocolBits(elsewhere / "ONE.ornkitmp"), attr::ReadOnly | attr::Archive);
  EXPECT_EQ(SavedImages(), (std::vector<std::string>{"IM1", "KEYOBJ\\KO000001"}));
}

TEST_F(KeyObjects, AFileOfAStudyTheFileSetLacksIsLeftReadyAndUnreported) {
  // Left ready by another file set the program showed earlier: its study is not this one's.
  ORN_dicom::testing::TestImage foreign;
  foreign.studyUID = "1.2.3.99";
  foreign.seriesUID = "1.2.3.99.1";
  foreign.sopInstance = "1.2.3.99.1.1";
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((keys_ / "FOREIGN.ornkitmp").string(), foreign));
  SetBits(keys_ / "FOREIGN.ornkitmp", attr::ReadOnly | attr::Archive);
  WriteImage(keys_ / "OWN.ornkitmp", "1.2.3.7", 1, "PID1", "2");
  SetBits(keys_ / "OWN.ornkitmp", attr::ReadOnly | attr::Archive);

  EXPECT_EQ(proxy_->CallSaveKeyObjects(keys_.string().c_str(), window_->Handle()), proxy_code::kDone);
  platform::ProcessMessages();
  ASSERT_EQ(posted_.size(), 1u) << "only the file set's own key image is reported";
  EXPECT_EQ(posted_[0].lParam, proxy_code::kDone);
  EXPECT_EQ(ProtocolBits(keys_ / "FOREIGN.ornkitmp"), attr::ReadOnly | attr::Archive);
  EXPECT_EQ(ProtocolBits(keys_ / "OWN.ornkitmp"), attr::Offline);
  EXPECT_EQ(SavedImages(), (std::vector<std::string>{"IM1", "KEYOBJ\\KO000001"}));
  EXPECT_EQ(ReadAll(set_ / "KEYOBJ" / "KO000001"), ReadAll(keys_ / "OWN.ornkitmp"));
}

// Two runs that each began a key-image series of the study numbered it alike (the next after
// the CT's 1, as each saw the study). Saved one run after the other, each series keeps a number
// of its own: one the file set lists keeps its number, a new one takes the next after the
// study's highest, also after a series added earlier in the same save. The copies say what the
// DICOMDIR says.
TEST_F(KeyObjects, EachSavedSeriesHasANumberOfItsOwnInTheStudy) {
  struct Key {
    const char* run;
    const char* name;
    const char* series;
    int instance;
  } keys[] = {
      {"RUN1", "A1.ornkitmp", "1.2.3.70", 1},
      {"RUN2", "B1.ornkitmp", "1.2.3.71", 1},
      {"RUN2", "B2.ornkitmp", "1.2.3.71", 2},
      {"RUN2", "C1.ornkitmp", "1.2.3.72", 1},
      {"RUN3", "A2.ornkitmp", "1.2.3.70", 2},
  };
  for (const Key& k : keys) {
    WriteImage(keys_ / k.run / k.name, k.series, k.instance, "PID1", "2");
    SetBits(keys_ / k.run / k.name, attr::ReadOnly | attr::Archive);
  }
  for (const char* run : {"RUN1", "RUN2", "RUN3"})
    EXPECT_EQ(proxy_->CallSaveKeyObjects((keys_ / run).string().c_str(), window_->Handle()), proxy_code::kDone) << run;

  TanDicomFileSet fileSet;
  ASSERT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string())) << fileSet.GetLastError();
  ASSERT_EQ(fileSet.GetDicomDir()->Patients().Count(), 1);
  ASSERT_EQ(fileSet.GetDicomDir()->Patients().At(0)->FStudies.Count(), 1);
  TanStudyIE* study = fileSet.GetDicomDir()->Patients().At(0)->FStudies.At(0);
  std::map<std::string, int32_t> numbers;  // series UID: Series Number
  std::set<int32_t> distinct;
  for (TanSeriesIE* series : study->FSeries) {
    numbers[series->GetSeriesInstanceUID()] = series->GetSeriesNumber();
    distinct.insert(series->GetSeriesNumber());
    for (int32_t i = 0; i < series->FImages.Count(); ++i) {
      const fs::path file = set_ / series->FImages.At(i)->GetReferencedFilePath();
      TanDicomFileObject read;
      ASSERT_EQ(read.LoadHeaderFromFile(file.string(), false), "");
      const iDDE* number = read.FDataSet.Find(tag::SeriesNumber);
      ASSERT_NE(number, nullptr) << file;
      EXPECT_EQ(std::stoi(number->GetString()), series->GetSeriesNumber()) << file;
    }
  }
  EXPECT_EQ(numbers.size(), 4u);
  EXPECT_EQ(distinct, (std::set<int32_t>{1, 2, 3, 4})) << "one number a series";
  EXPECT_EQ(numbers["1.2.3.1"], 1);
  EXPECT_EQ(numbers["1.2.3.70"], 2) << "the first run's series, joined by the third";
  EXPECT_EQ(study->FSeries.At(study->FindSeriesByUID("1.2.3.70"))->FImages.Count(), 2);
  EXPECT_EQ(study->FSeries.At(study->FindSeriesByUID("1.2.3.71"))->FImages.Count(), 2);
}

// The workstation numbered a key-image series 3 and an MPR series 4 (each the next after the
// study's highest as it saw the study, the unsaved series included) and shows those numbers on
// their tiles. Stored MPR first, each keeps the number it carries, as no other series of the
// study has it; a series whose number another series has taken (the CT's 1) takes the next
// after the highest. The copies say what the DICOMDIR says.
TEST_F(KeyObjects, ASeriesKeepsItsOwnNumberWhenNoOtherSeriesHasIt) {
  struct Key {
    const char* run;
    const char* series;
    const char* number;
    int32_t stored;
  } keys[] = {
      {"MPR", "1.2.3.80", "4", 4},
      {"KEYS", "1.2.3.81", "3", 3},
      {"TAKEN", "1.2.3.82", "1", 5},
  };
  for (const Key& k : keys) {
    WriteImage(keys_ / k.run / "K1.ornkitmp", k.series, 1, "PID1", k.number);
    SetBits(keys_ / k.run / "K1.ornkitmp", attr::ReadOnly | attr::Archive);
    EXPECT_EQ(proxy_->CallSaveKeyObjects((keys_ / k.run).string().c_str(), window_->Handle()), proxy_code::kDone)
        << k.run;
  }
  TanDicomFileSet fileSet;
  ASSERT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string())) << fileSet.GetLastError();
  TanStudyIE* study = fileSet.GetDicomDir()->Patients().At(0)->FStudies.At(0);
  for (const Key& k : keys) {
    SCOPED_TRACE(k.run);
    const int32_t index = study->FindSeriesByUID(k.series);
    ASSERT_GE(index, 0);
    TanSeriesIE* series = study->FSeries.At(index);
    EXPECT_EQ(series->GetSeriesNumber(), k.stored);
    ASSERT_EQ(series->FImages.Count(), 1);
    TanDicomFileObject read;
    ASSERT_EQ(read.LoadHeaderFromFile((set_ / series->FImages.At(0)->GetReferencedFilePath()).string(), false), "");
    const iDDE* number = read.FDataSet.Find(tag::SeriesNumber);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(std::stoi(number->GetString()), k.stored);
    // dcmdump reads the stored copy and finds the same number.
    const fs::path copy = set_ / series->FImages.At(0)->GetReferencedFilePath();
    const fs::path dump = folder_ / "dump.txt";
    ASSERT_EQ(std::system(("dcmdump -q +P 0020,0011 '" + copy.string() + "' >'" + dump.string() + "' 2>&1").c_str()), 0);
    EXPECT_NE(ReadAll(dump).find("[" + std::to_string(k.stored) + "]"), std::string::npos) << ReadAll(dump);
  }
}

TEST_F(KeyObjects, AFileThatCannotBeAddedIsHandedBack) {
  WriteAll(keys_ / "BROKEN.ornkitmp", std::string(300, 'b'));
  SetBits(keys_ / "BROKEN.ornkitmp", attr::ReadOnly | attr::Archive);
  const std::string before = ReadAll(set_ / "DICOMDIR");

  EXPECT_EQ(proxy_->CallSaveKeyObjects(keys_.string().c_str(), window_->Handle()), proxy_code::kFailed);
  platform::ProcessMessages();

  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].lParam, proxy_code::kFailed);
  EXPECT_EQ(ProtocolBits(keys_ / "BROKEN.ornkitmp"), attr::ReadOnly | attr::Archive) << "ready again";
  EXPECT_EQ(ReadAll(set_ / "DICOMDIR"), before);
}

TEST_F(KeyObjects, ArgumentsAndMissingDicomdir) {
  // Nothing to take: done, nothing posted, the DICOMDIR not rewritten.
  const std::string before = ReadAll(set_ / "DICOMDIR");
  EXPECT_EQ(proxy_->CallSaveKeyObjects(keys_.string().c_str(), window_->Handle()), proxy_code::kDone);
  EXPECT_EQ(ReadAll(set_ / "DICOMDIR"), before);
  EXPECT_EQ(proxy_->CallSaveKeyObjects("", window_->Handle()), proxy_code::kBadArgument);
  EXPECT_EQ(proxy_->CallSaveKeyObjects(nullptr, window_->Handle()), proxy_code::kBadArgument);

  WriteImage(keys_ / "READY.ornkitmp", "1.2.3.7", 5);
  SetBits(keys_ / "READY.ornkitmp", attr::ReadOnly | attr::Archive);
  iDICOM_FILE_SET_PROXY* orphan = NewLocalFileSetProxy((folder_ / "DICOMDIR").string().c_str());
  EXPECT_EQ(orphan->CallSaveKeyObjects(keys_.string().c_str(), window_->Handle()), proxy_code::kNotPresent);
  platform::ProcessMessages();
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(ProtocolBits(keys_ / "READY.ornkitmp"), attr::ReadOnly | attr::Archive);
}

TEST_F(KeyObjects, ProtocolStatesOnTheAttributeWord) {
  const fs::path file = keys_ / "F.ornkitmp";
  WriteAll(file, "x");
  struct Case {
    uint32_t bits;
    bool ready;
  } cases[] = {
      {attr::ReadOnly | attr::Archive, true},
      {attr::ReadOnly | attr::Archive | attr::System, true},
      {attr::ReadOnly | attr::Archive | attr::Hidden, false},
      {attr::ReadOnly | attr::Archive | attr::Offline, false},
      {attr::ReadOnly, false},
      {attr::Archive, false},
      {0, false},
  };
  for (const Case& c : cases) {
    SetBits(file, c.bits);
    EXPECT_EQ(ORN_dicom_impl::key_file::IsReady(file.string()), c.ready) << std::hex << c.bits;
  }
  SetBits(file, attr::ReadOnly | attr::Archive | attr::Hidden);
  EXPECT_TRUE(ORN_dicom_impl::key_file::Claim(file.string(), 3));
  EXPECT_EQ(ProtocolBits(file), attr::Offline);
  EXPECT_TRUE(ORN_dicom_impl::key_file::MakeReady(file.string()));
  EXPECT_EQ(ProtocolBits(file), attr::ReadOnly | attr::Archive);

  // A file that vanished cannot be claimed, and the attempts end.
  EXPECT_FALSE(ORN_dicom_impl::key_file::Claim((keys_ / "GONE.ornkitmp").string(), 5));
  EXPECT_FALSE(ORN_dicom_impl::key_file::MakeReady((keys_ / "GONE.ornkitmp").string()));
}

}  // namespace
