// The DICOMDIR read beside the program at start: what it hands over is what a direct read
// gives, and only while the file is the one it read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dicom/entities/records/TanPatientIE.h"
#include "fileset/set/TanDicomDirPreRead.h"
#include "fileset/dicomdir/tests/ElementBytes.h"
#include "fileset/set/TanDicomFileSet.h"

using namespace ORN_dicom;
namespace fs = std::filesystem;

namespace {

using fileset_test::Element;
using fileset_test::Put16;
using fileset_test::Put32;

std::string Number(uint32_t v, int bytes) {
  std::string s;
  if (bytes == 4) Put32(s, v);
  else Put16(s, v);
  return s;
}

// A DICOMDIR of one patient record per ID, read in the items' order; sequenceVR other than
// SQ makes one that is refused.
std::string DicomDir(const std::vector<std::string>& ids, const std::string& sequenceVR = "SQ") {
  std::string meta = Element(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                     Element(0x0002, 0x0002, "UI", "1.2.840.10008.1.3.10") +
                     Element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  meta = Element(0x0002, 0x0000, "UL", Number(static_cast<uint32_t>(meta.size()), 4)) + meta;
  std::string items;
  for (const std::string& id : ids) {
    const std::string record = Element(0x0004, 0x1400, "UL", Number(0, 4)) +
                               Element(0x0004, 0x1410, "US", Number(0xFFFF, 2)) +
                               Element(0x0004, 0x1420, "UL", Number(0, 4)) + Element(0x0004, 0x1430, "CS", "PATIENT") +
                               Element(0x0010, 0x0020, "LO", id);
    std::string item;
    Put16(item, 0xFFFE), Put16(item, 0xE000), Put32(item, static_cast<uint32_t>(record.size()));
    items += item + record;
  }
  return std::string(128, '\0') + "DICM" + meta + Element(0x0004, 0x1130, "CS", "TEST") +
         Element(0x0004, 0x1200, "UL", Number(0, 4)) + Element(0x0004, 0x1212, "US", Number(0, 2)) +
         Element(0x0004, 0x1220, sequenceVR, items);
}

std::vector<std::string> PatientIDs(const TanDicomFileSet& set) {
  std::vector<std::string> ids;
  if (set.GetDicomDir())
    for (TanPatientIE* p : set.GetDicomDir()->Patients()) ids.push_back(p->GetPatientID());
  return ids;
}

class DicomDirPreRead : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("fileset_preread_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    path_ = (folder_ / "DICOMDIR").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const std::string& bytes, const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; }

  // Starts the read and waits for its end, serving nothing.
  std::unique_ptr<TanDicomDirPreRead> ReadToTheEnd() {
    auto preRead = TanDicomDirPreRead::Start(path_);
    EXPECT_TRUE(preRead);
    if (preRead) {
      EXPECT_TRUE(preRead->Wait(nullptr, std::chrono::minutes(1)));
    }
    return preRead;
  }

  fs::path folder_;
  std::string path_;
};

}  // namespace

TEST_F(DicomDirPreRead, TakesOverWhatADirectReadGivesOnce) {
  Write(DicomDir({"P1", "P2", "P3"}), path_);
  auto preRead = ReadToTheEnd();
  ASSERT_TRUE(preRead);
  std::unique_ptr<TanDicomFileSet> taken = preRead->Take(path_);
  ASSERT_TRUE(taken);
  TanDicomFileSet direct;
  ASSERT_TRUE(direct.OpenDicomDir(path_)) << direct.GetLastError();
  EXPECT_TRUE(taken->FValid);
  EXPECT_EQ(PatientIDs(*taken), PatientIDs(direct));
  EXPECT_EQ(PatientIDs(*taken), (std::vector<std::string>{"P1", "P2", "P3"}));
  EXPECT_EQ(taken->GetFolder(), direct.GetFolder());
  EXPECT_EQ(taken->GetLastError(), direct.GetLastError());
  // Handed over once; another path is never handed the read.
  EXPECT_FALSE(preRead->Take(path_));
  auto other = ReadToTheEnd();
  EXPECT_FALSE(other->Take(path_ + "X"));
}

TEST_F(DicomDirPreRead, AFileChangedSinceTheReadIsNotTaken) {
  const std::string bytes = DicomDir({"P1", "P2"});
  struct Case {
    const char* name;
    std::function<void()> change;
    bool taken;
  } cases[] = {
      {"unchanged", [] {}, true},
      {"the same bytes renamed over it", [&] {
         const std::string temporary = path_ + ".tmp";
         Write(bytes, temporary);
         fs::rename(temporary, path_);
       }, false},
      {"a record added", [&] { Write(DicomDir({"P1", "P2", "P3"}), path_); }, false},
      {"the same size, written again later", [&] {
         fs::last_write_time(path_, fs::last_write_time(path_) + std::chrono::seconds(2));
       }, false},
      {"removed", [&] { fs::remove(path_); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(bytes, path_);
    auto preRead = ReadToTheEnd();
    ASSERT_TRUE(preRead);
    c.change();
    EXPECT_EQ(static_cast<bool>(preRead->Take(path_)), c.taken);
  }
}

// What follows the read sees the set on the reading thread before the set can be taken, and
// only a set read whole from an unchanged file.
TEST_F(DicomDirPreRead, WhatFollowsTheReadSeesTheSetBeforeItIsTaken) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> seen;
  } cases[] = {
      {"read", DicomDir({"P1", "P2"}), {"P1", "P2"}},
      {"refused", "not a DICOMDIR", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.bytes, path_);
    std::vector<std::string> seen;
    auto preRead = TanDicomDirPreRead::Start(path_, [&seen](TanDicomFileSet& set) { seen = PatientIDs(set); });
    ASSERT_TRUE(preRead);
    ASSERT_TRUE(preRead->Wait(nullptr, std::chrono::minutes(1)));
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(DicomDirPreRead, AFailedReadIsLeftToTheCaller) {
  // The caller reads the file itself and reports what it meets, as without the pre-read.
  const std::string refused[] = {DicomDir({"P1"}, "OB"), "not a DICOMDIR", std::string()};
  for (const std::string& bytes : refused) {
    Write(bytes, path_);
    auto preRead = ReadToTheEnd();
    ASSERT_TRUE(preRead);
    EXPECT_FALSE(preRead->Take(path_));
  }
  fs::remove(path_);
  auto missing = ReadToTheEnd();
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->Take(path_));
}

TEST_F(DicomDirPreRead, TheWaitServesTheCallerUntilTheReadEnds) {
  Write(DicomDir(std::vector<std::string>(3000, "P")), path_);
  auto preRead = TanDicomDirPreRead::Start(path_);
  ASSERT_TRUE(preRead);
  int served = 0;
  ASSERT_TRUE(preRead->Wait([&] { ++served; }, std::chrono::minutes(1), std::chrono::milliseconds(0)));
  std::unique_ptr<TanDicomFileSet> taken = preRead->Take(path_);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->GetDicomDir()->Patients().Count(), 3000);
  // A pre-read that is never taken ends with its owner.
  auto dropped = TanDicomDirPreRead::Start(path_);
  dropped.reset();
}

// The read shares the DICOM library's pools, heaps and dictionary with the thread that starts
// it, which goes on making and reading elements meanwhile (the window is built then).
TEST_F(DicomDirPreRead, ReadsBesideOtherReadsOfTheSameLibrary) {
  std::vector<std::string> ids;
  for (int i = 0; i < 2000; ++i) ids.push_back("P" + std::to_string(i));
  Write(DicomDir(ids), path_);
  const std::string other = (folder_ / "OTHER").string();
  Write(DicomDir({"Q1", "Q2"}), other);
  for (int round = 0; round < 3; ++round) {
    auto preRead = TanDicomDirPreRead::Start(path_);
    ASSERT_TRUE(preRead);
    bool done = false;
    while (!done) {
      TanDicomFileSet beside;
      ASSERT_TRUE(beside.OpenDicomDir(other)) << beside.GetLastError();
      EXPECT_EQ(PatientIDs(beside), (std::vector<std::string>{"Q1", "Q2"}));
      done = preRead->Wait(nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    }
    std::unique_ptr<TanDicomFileSet> taken = preRead->Take(path_);
    ASSERT_TRUE(taken);
    EXPECT_EQ(PatientIDs(*taken), ids);
  }
}
