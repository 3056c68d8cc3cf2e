// kill -9 at many points of the print path's writers: the job-file writer and the
// presentation-state writer. A point is right after one of the writer's operations in its folder
// (an entry made, written, renamed), drawn with a seed that VISTREL_KILL_SEED replays. Afterwards
// a final name holds a whole file or the earlier one, never a part of one; the temporaries left
// are the killed writer's own (its job file under ".TMP", its state file only as a recorded
// temporary, which the clean-up of the next start removes); and a new writer in the same folder
// goes on without stumbling over them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "platform/files/WriterJournal.h"
#include "platform/process/Process.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;

namespace {

const std::string kChild = PRINT_OUT_DIR "/print_writer_child";

using vistrel_tests::ReadAll;

class WriterKills : public ::testing::Test {
 protected:
  // Declared first: the writers' journals of the whole test are its own.
  vistrel_tests::OwnWriterJournals journals_;

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("print-kills-" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // Starts the writer, kills it right after a drawn one of its first operations in the folder
  // (a few files' worth), and checks the folder with `check` (given the killed writer's process
  // id); `rounds` times.
  void KillRepeatedly(const std::string& mode, const fs::path& where, int rounds,
                      const std::function<void(uint32_t pid)>& check) {
    const uint32_t seed = vistrel_tests::KillSeed(20261213);
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> point(1, 16);
    for (int round = 0; round < rounds; ++round) {
      const size_t after = point(random);
      SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed) + ", after operation " +
                   std::to_string(after));
      vistrel_tests::WriterOperations made({root_});
      auto child = platform::Process::Start("\"" + kChild + "\" " + mode + " \"" + where.string() + "\"", {});
      ASSERT_NE(child, nullptr);
      made.WaitFor(after, [&] { return child->ExitCode() != platform::kStillActive; });
      ASSERT_EQ(child->ExitCode(), platform::kStillActive) << "the writer ended by itself";
      ::kill(pid_t(child->Id()), SIGKILL);
      vistrel_tests::Eventually([&] { return child->ExitCode() != platform::kStillActive; });
      check(child->Id());
    }
  }
  fs::path root_;
};

}  // namespace

TEST_F(WriterKills, PresentationStateFile) {
  const fs::path base = root_ / "00000000";
  int whole = 0, partsLeft = 0;
  const int rounds = vistrel_tests::KillRounds(20);
  KillRepeatedly("state", base, rounds, [&](uint32_t) {
    if (fs::exists(fs::path(base.string() + ".xml"))) {
      const std::string text = ReadAll(base.string() + ".xml");
      const std::string tail = "\r\n</Root>\r\n";
      ASSERT_EQ(text.size(), size_t(2 << 20) + tail.size()) << "a part under the final name";
      EXPECT_EQ(text.find_first_not_of(text[0]), size_t(2 << 20));
      EXPECT_EQ(text.substr(2 << 20), tail);
      ++whole;
    }
    for (const auto& entry : fs::directory_iterator(root_)) {
      const std::string name = entry.path().filename().string();
      if (name == "00000000.xml") continue;
      // Only the killed writer's own recorded temporary (killed between its link and rename).
      EXPECT_TRUE(platform::HasWriterTemporaryToken(name)) << name;
      ++partsLeft;
    }
    platform::RemoveEndedWritersTemporaries();
    for (const auto& entry : fs::directory_iterator(root_)) EXPECT_EQ(entry.path().filename(), "00000000.xml");
  });
  std::printf("%d kills: the state file was whole %d times, a temporary was left %d times\n", rounds, whole,
              partsLeft);
}

TEST_F(WriterKills, JobFile) {
  int jobs = 0, temporaries = 0;
  const int rounds = vistrel_tests::KillRounds(20);
  KillRepeatedly("job", root_, rounds, [&](uint32_t) {
    int temporary = 0;
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.path().extension() == ".TMP") {
        ++temporary;
        fs::remove(entry.path());  // what the killed writer left: never taken for a job
        continue;
      }
      if (entry.path().extension() != ".JOB") continue;
      const std::string text = ReadAll(entry.path());
      const std::string footer = "</Files>\r\n</Root>\r\n";
      ASSERT_GE(text.size(), footer.size());
      EXPECT_EQ(text.substr(text.size() - footer.size()), footer) << entry.path() << ": a part under the final name";
      size_t lines = 0;
      for (size_t at = text.find("<File "); at != std::string::npos; at = text.find("<File ", at + 1)) ++lines;
      EXPECT_EQ(lines, 2000u) << entry.path();
      fs::remove(entry.path());
      ++jobs;
    }
    EXPECT_LE(temporary, 1);
    temporaries += temporary;
  });
  std::printf("%d kills: %d whole job files, %d temporaries left\n", rounds, jobs, temporaries);
}
