#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <memory>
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
#include "platform/process/ProcessSnapshot.h"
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
// caller's choosing.
void RecordCopy(const fs::path& set, const std::string& name, const std::string& uid, uint32_t pid, uint64_t created) {
  const std::string top = Resolved(set);
  ASSERT_TRUE(platform::WriteRecord(platform::UserStateSubfolder("keycopies"),
                                    platform::TextKey(top) + "-" + name + "-" + std::to_string(pid) + "-1",
                                    top + "\n" + name + "\n" + uid + "\n" + std::to_string(pid) + "\n" +
                                        std::to_string(created)));
}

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
