// The host store's records, changed by an entry at a time by the data broker and the key-object
// saver: only from a whole reading of the record, and never losing another writer's entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "components/fetchbay/HostStore.h"
#include "platform/core/LastError.h"
#include "platform/files/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A record of the store and a change of it by one entry.
struct Change {
  const char* what;
  std::string record;  // relative to the store
  uint64_t limit;
  std::function<bool(const fetchbay::THostStore&)> call;
};

std::vector<Change> Changes() {
  return {
      {"a message pushed", "messages.txt", 16u << 20,
       [](const fetchbay::THostStore& s) { return s.PushMessage("new"); }},
      {"a message taken", "messages.txt", 16u << 20,
       [](const fetchbay::THostStore& s) {
         std::string message;
         return s.PopMessage(message);
       }},
      {"a study status written", "statuses/studies.txt", 16u << 20,
       [](const fetchbay::THostStore& s) { return s.WriteStudyStatus("1.2", 3); }},
      {"the study statuses read", "statuses/studies.txt", 16u << 20,
       [](const fetchbay::THostStore& s) {
         std::map<std::string, int> statuses{{"left", 1}};
         return s.ReadStudyStatuses(statuses) || !statuses.empty();
       }},
      {"a stored key object recorded", "keyobjects.txt", 64u << 20,
       [](const fetchbay::THostStore& s) {
         return s.UpdateRecord(s.Folder() + "/keyobjects.txt", 64u << 20, [](std::string& bytes) {
           bytes += "/keys/K1\t1.2.3\n";
           return true;
         });
       }},
  };
}

// Something at a record's name that does not read as a whole record, and the last error its
// refusal gives.
struct Unreadable {
  const char* what;
  std::function<void(const std::string& path, const std::string& elsewhere, uint64_t limit)> plant;
  uint32_t error;
};

std::vector<Unreadable> Unreadables() {
  return {
      {"a link", [](const std::string& path, const std::string& elsewhere,
                    uint64_t) { fs::create_symlink(elsewhere, path); },
       platform::err::CantResolveFilename},
      {"a pipe", [](const std::string& path, const std::string&, uint64_t) { ::mkfifo(path.c_str(), 0600); },
       platform::err::AccessDenied},
      {"a folder", [](const std::string& path, const std::string&, uint64_t) { fs::create_directory(path); },
       platform::err::AccessDenied},
      // As a record of 450,000 lines was: the entries are there, beyond what a read takes.
      {"a record over the limit",
       [](const std::string& path, const std::string&, uint64_t limit) {
         {
           std::ofstream(path, std::ios::binary) << "1.1=2\nkept message\n";
         }
         fs::resize_file(path, limit + 1);
       },
       platform::err::FileTooLarge},
  };
}

// What is at a name, as far as a change to it would show: its kind, and a plain file's size.
std::string Kind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISDIR(st.st_mode)) return "folder";
  return "file of " + std::to_string(st.st_size) + " bytes";
}

// A record that is there and does not read is left as it is, and the change fails with the
// reason: written back with the change alone, every entry in it would be lost. A missing record
// is made by its first entry.
TEST(HostStoreRecords, ARecordThatDoesNotReadIsLeftAsItIsAndTheChangeFails) {
  const vistrel_test::TempFolder scratch;
  const std::string store = scratch.MakeFolder("host");
  fs::create_directories(store + "/statuses");
  const std::string elsewhere = scratch.Write("elsewhere.txt", "1.1=2\nkept\n");
  const fetchbay::THostStore host(store);
  for (const Change& change : Changes()) {
    const std::string path = store + "/" + change.record;
    for (const Unreadable& unreadable : Unreadables()) {
      SCOPED_TRACE(std::string(change.what) + ", " + unreadable.what);
      fs::remove_all(path);
      unreadable.plant(path, elsewhere, change.limit);
      const std::string before = Kind(path);
      platform::SetLastError(platform::err::Success);
      EXPECT_FALSE(change.call(host));
      EXPECT_EQ(platform::GetLastError(), unreadable.error);
      EXPECT_EQ(Kind(path), before);
    }
    fs::remove_all(path);
    EXPECT_TRUE(change.call(host)) << change.what << ": missing";
  }
  EXPECT_EQ(vistrel_test::ReadAll(elsewhere), "1.1=2\nkept\n");
}

// Writers of the store's records in several processes at once (the broker of each program, the
// key-object saver) each add their entries: none is lost, whichever writes last.
TEST(HostStoreRecords, WritersInSeveralProcessesLoseNoEntry) {
  const vistrel_test::TempFolder scratch;
  const std::string store = scratch.MakeFolder("host");
  constexpr int kWriters = 3, kEntries = 60;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const fetchbay::THostStore host(store);
      bool ok = true;
      for (int i = 0; i < kEntries; ++i) {
        const std::string entry = std::to_string(w) + "." + std::to_string(i);
        ok = host.PushMessage("message " + entry) && ok;
        ok = host.WriteStudyStatus(entry, w + 1) && ok;
        ok = host.UpdateRecord(store + "/keyobjects.txt", 64u << 20, [&](std::string& bytes) {
          bytes += "/keys/" + entry + "\t" + entry + "\n";
          return true;
        }) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const fetchbay::THostStore host(store);
  std::map<std::string, int> statuses;
  ASSERT_TRUE(host.ReadStudyStatuses(statuses));
  std::set<std::string> messages, stored;
  for (std::string message; host.PopMessage(message) && !message.empty();) messages.insert(message);
  std::istringstream records(vistrel_test::ReadAll(store + "/keyobjects.txt"));
  for (std::string line; std::getline(records, line);) stored.insert(line);
  EXPECT_EQ(statuses.size(), size_t(kWriters * kEntries));
  EXPECT_EQ(messages.size(), size_t(kWriters * kEntries));
  EXPECT_EQ(stored.size(), size_t(kWriters * kEntries));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEntries; ++i) {
      const std::string entry = std::to_string(w) + "." + std::to_string(i);
      EXPECT_EQ(statuses[entry], w + 1) << entry;
      EXPECT_TRUE(messages.count("message " + entry)) << entry;
    }
}

}  // namespace
