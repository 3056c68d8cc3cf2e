#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/tests/ProxyTestFolder.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/KeyObjectDocument.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessIdentity.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/Wait.h"
#include "tests/tools/Eventually.h"

using namespace proxy_test;
namespace key_objects = ORN_dicom_impl::key_objects;

namespace {

// A process that ran and has ended: its id and creation time, as a writer records them.
struct EndedWriter {
  uint32_t pid = 0;
  uint64_t created = 0;
};

EndedWriter MakeEndedWriter() {
  platform::Process::Options options;
  options.suspended = true;
  std::unique_ptr<platform::Process> process = platform::Process::Start("/bin/true", options);
  EndedWriter writer;
  if (!process) return writer;
  platform::ProcessCreationTime(process->Id(), writer.created);
  writer.pid = process->Id();
  process->Resume();
  vistrel_tests::Eventually([&] { return process->ExitCode() != platform::kStillActive; });
  return writer;
}

std::string Resolved(const fs::path& path) {
  std::string resolved;
  EXPECT_TRUE(platform::ResolvedPath(path.string(), &resolved));
  return resolved;
}

// The record a saver writes before it makes a copy (KeyObjectFolder.cpp), of a writer of the
// caller's choosing: of the earlier form (five lines), or with `more` after them (the writer's
// start since boot, or any bytes).
void RecordCopy(const fs::path& set, const std::string& name, const std::string& uid, uint32_t pid,
                const std::string& created, const std::string& more = "") {
  const std::string top = Resolved(set);
  ASSERT_TRUE(platform::WriteRecord(platform::UserStateSubfolder("keycopies"),
                                    platform::TextKey(top) + "-" + name + "-" + std::to_string(pid) + "-1",
                                    top + "\n" + name + "\n" + uid + "\n" + std::to_string(pid) + "\n" + created +
                                        more));
}
void RecordCopy(const fs::path& set, const std::string& name, const std::string& uid, uint32_t pid, uint64_t created) {
  RecordCopy(set, name, uid, pid, std::to_string(created));
}

// The records of the copy of that name.
std::vector<std::string> RecordsOf(const std::string& name) {
  std::vector<std::string> records;
  for (const std::string& record : platform::RecordNames(platform::UserStateSubfolder("keycopies")))
    if (record.find("-" + name + "-") != std::string::npos) records.push_back(record);
  return records;
}

// Sets the kernel's boot time as a step of the wall clock does, for as long as it lives.
class ClockStep {
 public:
  explicit ClockStep(int64_t seconds) { platform::BootTimeShift() = seconds; }
  ~ClockStep() { platform::BootTimeShift() = 0; }
};

std::set<std::string> Listed(const fs::path& set) {
  ORN_dicom::TanDicomFileSet fileSet;
  if (!fileSet.OpenDicomDir((set / "DICOMDIR").string())) return {};
  return key_objects::ReferencedFileIds(fileSet);
}

std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_symlink()) files[fs::relative(entry.path(), folder).string()] = "link";
    else if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
  return files;
}

class KeyObjectLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchFolder("key_leftovers");
    // The records of this test alone.
    ASSERT_TRUE(platform::MakeOwnFolder((root_ / "state").string()));
    const char* old = std::getenv("XDG_STATE_HOME");
    oldState_ = old ? old : "";
    hadState_ = old != nullptr;
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    set_ = root_ / "set";
    WriteImage(set_ / "IM1", "1.2.3.1", 1);
    SaveDicomDir(set_);
    fs::create_directories(set_ / "KEYOBJ");
  }
  void TearDown() override {
    if (hadState_) ::setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
    fs::remove_all(root_);
  }

  fs::path root_, set_;
  std::string oldState_;
  bool hadState_ = false;
};

// Files in the program's own file set that no writer recorded stay, whatever their names: a
// user's image named as a copy, names of older temporaries. Nothing of the file set changes.
TEST_F(KeyObjectLeftovers, FilesNoWriterRecordedStay) {
  WriteImage(set_ / "KEYOBJ" / "KO000009", "1.2.3.9", 1);  // an ordinary CT image of the user's
  for (const char* name : {"KO000002", "KO000010.copying", "KO000003.tmp77", ".vistrel-copy-x", "notes.txt", "KO12"})
    WriteAll(set_ / "KEYOBJ" / name, "the user's");
  const auto before = Contents(set_);
  EXPECT_EQ(key_objects::RemoveLeftoversBeside((set_ / "DICOMDIR").string()), 0);
  EXPECT_EQ(Contents(set_), before);
}

// A file set written by dcmmkdir, with a key object document listed as a KEY OBJECT DOC record:
// not the program's own, so nothing in it is touched; and even where the caller took it (a
// host's file set), a copy record naming a referenced file never removes it.
TEST_F(KeyObjectLeftovers, AKeyObjectDocumentOfAnotherWriterStays) {
  if (!ORN_dicom::testing::HaveDcmtk()) GTEST_SKIP() << "no dcmtk";
  const fs::path foreign = root_ / "foreign";
  fs::create_directories(foreign / "KEYOBJ");
  ASSERT_TRUE(ORN_dicom::testing::WriteKeyObjectDocument((foreign / "KEYOBJ" / "KO000001").string()));
  const std::string command = "cd '" + foreign.string() + "' && dcmmkdir -q --invent +r KEYOBJ >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(Listed(foreign), std::set<std::string>{"KEYOBJ\\KO000001"});
  const EndedWriter writer = MakeEndedWriter();
  RecordCopy(foreign, "KO000001", "1.2.3.4.5.6.7.1", writer.pid, writer.created);
  const auto before = Contents(foreign);

  EXPECT_EQ(key_objects::RemoveLeftoversBeside((foreign / "DICOMDIR").string()), 0);
  EXPECT_EQ(Contents(foreign), before);
  ORN_dicom::TanDicomFileSet fileSet;
  ASSERT_TRUE(fileSet.OpenDicomDir((foreign / "DICOMDIR").string()));
  EXPECT_EQ(key_objects::RemoveLeftovers(fileSet), 0);
  EXPECT_EQ(Contents(foreign), before);
}

// Copies this program recorded before making them, by a writer that has ended, unlisted: one of
// a key image the file set lists elsewhere goes, one of a new key image is listed, one whose name
// now holds another instance stays unlisted, and one of a live writer stays as it is.
TEST_F(KeyObjectLeftovers, RecordedCopiesOfEndedWritersAreListedOrRemoved) {
  WriteImage(set_ / "KEYOBJ" / "KO000001", "1.2.3.5", 1);
  SaveDicomDir(set_);  // lists the key image 1.2.3.5.1 as KEYOBJ\KO000001
  struct Case {
    const char* name;
    const char* series;  // what the file holds: series + ".1"
    const char* recorded;  // the instance in the record
    bool liveWriter;
    bool stays, listed;
  } cases[] = {
      {"KO000002", "1.2.3.5", "1.2.3.5.1", false, false, false},  // a second copy of a listed one
      {"KO000003", "1.2.3.6", "1.2.3.6.1", false, true, true},    // whole, its DICOMDIR write never came
      {"KO000004", "1.2.3.7", "1.2.3.8.1", false, true, false},   // another instance under the name
      {"KO000005", "1.2.3.9", "1.2.3.9.1", true, true, false},    // its writer still runs
  };
  const EndedWriter writer = MakeEndedWriter();
  uint64_t mine = 0;
  ASSERT_TRUE(platform::ProcessCreationTime(platform::CurrentProcessId(), mine));
  for (const Case& c : cases) {
    WriteImage(set_ / "KEYOBJ" / c.name, c.series, 1);
    RecordCopy(set_, c.name, c.recorded, c.liveWriter ? platform::CurrentProcessId() : writer.pid,
               c.liveWriter ? mine : writer.created);
  }
  EXPECT_EQ(key_objects::RemoveLeftoversBeside((set_ / "DICOMDIR").string()), 2);
  const std::set<std::string> listed = Listed(set_);
  EXPECT_TRUE(listed.count("KEYOBJ\\KO000001"));
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(set_ / "KEYOBJ" / c.name), c.stays) << c.name;
    EXPECT_EQ(listed.count(std::string("KEYOBJ\\") + c.name) == 1, c.listed) << c.name;
  }
}

// A program of the earlier version beside this one reads the records this one writes: the first
// five lines, the writer's id and creation time among them, by which it takes the writer for
// live; the writer's start since boot follows on a line of its own.
TEST_F(KeyObjectLeftovers, TheEarlierVersionReadsTheCopyRecordsThisOneWrites) {
  WriteImage(root_ / "key.dcm", "1.2.3.6", 1);
  ORN_dicom::TanDicomFileSet fileSet;
  ASSERT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string()));
  std::string record, text;
  const std::string copy = key_objects::CopyIn(fileSet, (root_ / "key.dcm").string(), &record);
  ASSERT_EQ(copy, (set_ / "KEYOBJ" / "KO000001").string());
  ASSERT_TRUE(platform::ReadRecord(platform::UserStateSubfolder("keycopies"), record, text));
  const uint32_t self = platform::CurrentProcessId();
  uint64_t created = 0;
  platform::StartSinceBoot start;
  ASSERT_TRUE(platform::ProcessCreationTime(self, created));
  ASSERT_TRUE(platform::ProcessStartSinceBoot(self, start));
  // As that version reads it: line by line, each of the five as it expects.
  std::istringstream in(text);
  std::string top, name, uid, pid, made, rest;
  ASSERT_TRUE(std::getline(in, top) && std::getline(in, name) && std::getline(in, uid) && std::getline(in, pid) &&
              std::getline(in, made));
  EXPECT_EQ(top, Resolved(set_));
  EXPECT_EQ(name, "KO000001");
  EXPECT_EQ(uid, "1.2.3.6.1");
  EXPECT_EQ(pid, std::to_string(self));
  EXPECT_EQ(made, std::to_string(created));
  ASSERT_TRUE(std::getline(in, rest));
  EXPECT_EQ(rest, platform::StartSinceBootText(start));
  ASSERT_TRUE(std::getline(in, rest));
  EXPECT_EQ(rest, platform::PidNamespaceText(platform::PidNamespaceOf("self")));
  EXPECT_FALSE(std::getline(in, rest));
}

// A copy whose record names a writer that may still run is no leftover: the writer is told by the
// start since boot the record holds, which no step of the wall clock moves, and by its creation
// time only in a record of the earlier form or one whose last line does not read. A live writer's
// copy stays unlisted, its record kept; an ended writer's is listed.
TEST_F(KeyObjectLeftovers, AStepOfTheClockTakesNoLiveWritersCopyForALeftover) {
  const uint32_t self = platform::CurrentProcessId();
  uint64_t created = 0;
  platform::StartSinceBoot start;
  ASSERT_TRUE(platform::ProcessCreationTime(self, created));
  ASSERT_TRUE(platform::ProcessStartSinceBoot(self, start));
  std::unique_ptr<platform::Process> child = platform::Process::Start("/bin/sleep 600", {});
  ASSERT_TRUE(child);
  uint64_t otherCreated = 0;
  platform::StartSinceBoot otherStart;
  ASSERT_TRUE(platform::ProcessCreationTime(child->Id(), otherCreated));
  ASSERT_TRUE(platform::ProcessStartSinceBoot(child->Id(), otherStart));
  platform::Process::Options suspended;
  suspended.suspended = true;
  std::unique_ptr<platform::Process> ending = platform::Process::Start("/bin/true", suspended);
  ASSERT_TRUE(ending);
  const uint32_t ended = ending->Id();
  uint64_t endedCreated = 0;
  platform::StartSinceBoot endedStart;
  ASSERT_TRUE(platform::ProcessCreationTime(ended, endedCreated));
  ASSERT_TRUE(platform::ProcessStartSinceBoot(ended, endedStart));
  ending->Resume();
  ASSERT_TRUE(vistrel_tests::Eventually([&] { return ending->ExitCode() != platform::kStillActive; }));
  const std::string otherBoot(start.bootId.size(), start.bootId[0] == '0' ? '1' : '0');
  const auto since = [](const platform::StartSinceBoot& s) { return "\n" + platform::StartSinceBootText(s); };
  constexpr uint64_t kSecond = 10000000;  // of a creation time
  constexpr int64_t kHourOn = 3600, kDayBack = -86400;
  // The writer's PID namespace: this one, or another (a writer in a sandbox or container, whose id
  // names another process here).
  const uint64_t thisNamespace = platform::PidNamespaceOf("self");
  ASSERT_NE(thisNamespace, 0u);
  const std::string here = "\n" + platform::PidNamespaceText(thisNamespace);
  const std::string elsewhere = "\n" + platform::PidNamespaceText(thisNamespace + 1);

  enum Made { ByCopyIn, Recorded };
  const struct {
    const char* what;
    Made made;
    uint32_t pid;
    std::string created, more;  // of a Recorded copy
    int64_t step;
    bool live;
  } cases[] = {
      {"this run's copy", ByCopyIn, 0, "", "", 0, true},
      {"this run's copy, the clock set on", ByCopyIn, 0, "", "", kHourOn, true},
      {"this run's copy, the clock set back", ByCopyIn, 0, "", "", kDayBack, true},
      {"another run's, the clock set on", Recorded, child->Id(), std::to_string(otherCreated), since(otherStart),
       kHourOn, true},
      {"of the earlier form", Recorded, self, std::to_string(created), "", 0, true},
      {"of the earlier form, ended", Recorded, ended, std::to_string(endedCreated), "", 0, false},
      {"ended", Recorded, ended, std::to_string(endedCreated), since(endedStart), 0, false},
      {"ended, the clock set back", Recorded, ended, std::to_string(endedCreated), since(endedStart), kDayBack,
       false},
      {"its id taken by a later process", Recorded, self, std::to_string(created - kSecond),
       since({start.bootId, start.ticks - 100}), 0, false},
      {"the creation time alike, the start since boot not", Recorded, self, std::to_string(created),
       since({start.bootId, start.ticks + 1}), 0, false},
      {"of another boot", Recorded, self, std::to_string(created), since({otherBoot, start.ticks}), 0, false},
      {"ended here, of another PID namespace", Recorded, ended, std::to_string(endedCreated),
       since(endedStart) + elsewhere, 0, true},
      {"ended, of this PID namespace", Recorded, ended, std::to_string(endedCreated), since(endedStart) + here, 0,
       false},
      {"fields of a later version after the start since boot", Recorded, self, std::to_string(created),
       since(start) + "\nmore", kHourOn, true},
      // A last line that is no start since boot leaves the creation time to decide.
      {"a damaged start since boot", Recorded, self, std::to_string(created), "\n" + start.bootId + " x", 0, true},
      {"a damaged start since boot, ended", Recorded, ended, std::to_string(endedCreated), "\n\x01\xff", 0,
       false},
      {"an oversized start since boot, ended", Recorded, ended, std::to_string(endedCreated),
       "\n" + start.bootId + " " + std::string(30, '1'), 0, false},
      // A record that does not read is no leftover's: nothing is done with its copy.
      {"a creation time past 64 bits", Recorded, ended, std::string(20, '9'), since(endedStart), 0, true},
      {"an oversized record", Recorded, ended, std::to_string(endedCreated),
       since(endedStart) + "\n" + std::string(70 * 1024, 'x'), 0, true},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char name[16];
    std::snprintf(name, sizeof name, "KO%06d", ++number);
    const std::string series = "1.2.4." + std::to_string(number);
    if (c.made == ByCopyIn) {
      WriteImage(root_ / "key.dcm", series, 1);
      ORN_dicom::TanDicomFileSet fileSet;
      ASSERT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string()));
      ASSERT_EQ(key_objects::CopyIn(fileSet, (root_ / "key.dcm").string()), (set_ / "KEYOBJ" / name).string());
    } else {
      WriteImage(set_ / "KEYOBJ" / name, series, 1);
      RecordCopy(set_, name, series + ".1", c.pid, c.created, c.more);
    }
    {
      const ClockStep set(c.step);
      key_objects::RemoveLeftoversBeside((set_ / "DICOMDIR").string());
    }
    EXPECT_EQ(Listed(set_).count(std::string("KEYOBJ\\") + name), c.live ? 0u : 1u);
    EXPECT_TRUE(fs::exists(set_ / "KEYOBJ" / name));
    EXPECT_EQ(RecordsOf(name).size(), c.live ? 1u : 0u);
    // Settled, as a later start of the run would find it, so that the next case's finds only its own.
    for (const std::string& record : RecordsOf(name))
      platform::RemoveRecord(platform::UserStateSubfolder("keycopies"), record);
  }
  child->Terminate(0);
  EXPECT_EQ(platform::WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
}

// A key-object folder that is a link to a folder elsewhere is never entered: what the folder
// there holds stays, an ended writer's temporary and a recorded copy alike; nor is a copy made
// through it.
TEST_F(KeyObjectLeftovers, AKeyObjectFolderThatIsALinkIsNeverFollowed) {
  const fs::path elsewhere = root_ / "elsewhere";
  WriteImage(elsewhere / "KO000001", "1.2.3.6", 1);
  const EndedWriter writer = MakeEndedWriter();
  WriteAll(elsewhere / (".KO000002." + std::to_string(writer.pid) + ".1.part"), "half");
  fs::remove(set_ / "KEYOBJ");
  fs::create_directory_symlink(elsewhere, set_ / "KEYOBJ");
  RecordCopy(set_, "KO000001", "1.2.3.6.1", writer.pid, writer.created);
  const auto before = Contents(elsewhere);
  const std::string dicomDir = ReadAll(set_ / "DICOMDIR");

  EXPECT_EQ(key_objects::RemoveLeftoversBeside((set_ / "DICOMDIR").string()), 0);
  WriteImage(root_ / "key.dcm", "1.2.3.7", 1);
  ORN_dicom::TanDicomFileSet fileSet;
  ASSERT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string()));
  EXPECT_FALSE(key_objects::StoreKeyObject(fileSet, (root_ / "key.dcm").string()));
  EXPECT_EQ(Contents(elsewhere), before);
  EXPECT_EQ(ReadAll(set_ / "DICOMDIR"), dicomDir);
}

// A DICOMDIR that another program put in place of the program's own after the file set was
// opened is not written over, nor is anything made or removed beside it: the key image is not
// stored, and an ended writer's recorded copy is neither listed nor removed.
TEST_F(KeyObjectLeftovers, ADicomDirNoLongerTheProgramsOwnIsLeftAsItIs) {
  ORN_dicom::TanDicomFileSet fileSet;
  ASSERT_TRUE(fileSet.OpenDicomDir((set_ / "DICOMDIR").string()));
  ASSERT_TRUE(fileSet.IsOwnDicomDir());
  // The same DICOMDIR under another implementation version name: another producer's.
  std::string bytes = ReadAll(set_ / "DICOMDIR");
  const size_t name = bytes.find("ORN_V3");
  ASSERT_NE(name, std::string::npos);
  bytes.replace(name, 6, "XYZ_V3");
  WriteAll(set_ / "DICOMDIR", bytes);
  WriteImage(set_ / "KEYOBJ" / "KO000001", "1.2.3.6", 1);
  const EndedWriter writer = MakeEndedWriter();
  RecordCopy(set_, "KO000001", "1.2.3.6.1", writer.pid, writer.created);
  const auto before = Contents(set_);
  WriteImage(root_ / "key.dcm", "1.2.3.7", 1);

  EXPECT_FALSE(key_objects::StoreKeyObject(fileSet, (root_ / "key.dcm").string()));
  EXPECT_EQ(Contents(set_), before);
  // Opened from the DICOMDIR as it is now, and as it was read before it was replaced.
  ORN_dicom::TanDicomFileSet now;
  ASSERT_TRUE(now.OpenDicomDir((set_ / "DICOMDIR").string()));
  EXPECT_EQ(key_objects::RemoveLeftovers(now), 0);
  EXPECT_EQ(key_objects::RemoveLeftovers(fileSet), 0);
  EXPECT_EQ(Contents(set_), before);
}

// Two runs saving into one file set: each reads the DICOMDIR again under the file set's lock,
// so the second keeps what the first wrote after the second read its file set.
TEST_F(KeyObjectLeftovers, TwoSaversOfOneFileSetKeepEachOthersRecords) {
  ORN_dicom::TanDicomFileSet first, second;
  ASSERT_TRUE(first.OpenDicomDir((set_ / "DICOMDIR").string()));
  ASSERT_TRUE(second.OpenDicomDir((set_ / "DICOMDIR").string()));
  WriteImage(root_ / "a.dcm", "1.2.3.6", 1);
  WriteImage(root_ / "b.dcm", "1.2.3.7", 1);
  ASSERT_TRUE(key_objects::StoreKeyObject(first, (root_ / "a.dcm").string()));
  ASSERT_TRUE(key_objects::StoreKeyObject(second, (root_ / "b.dcm").string()));
  EXPECT_EQ(Listed(set_), (std::set<std::string>{"IM1", "KEYOBJ\\KO000001", "KEYOBJ\\KO000002"}));
  // Stored once: a third try finds it listed. Nothing is left recorded.
  ASSERT_TRUE(key_objects::StoreKeyObject(first, (root_ / "b.dcm").string()));
  EXPECT_FALSE(fs::exists(set_ / "KEYOBJ" / "KO000003"));
  EXPECT_TRUE(platform::RecordNames(platform::UserStateSubfolder("keycopies")).empty());
}

}  // namespace
