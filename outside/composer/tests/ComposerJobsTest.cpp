// QuillComposer.exe over job files it cannot read, among them one with a name of 100,000
// characters (it overflowed the stack of the former reader's regular expression: the composer
// crashed, and crashed again at every start on the job it left): each is set aside into the
// rejected-jobs folder with a line in its log, the composer runs on and takes a good job that
// comes after, and a new start does not meet the set-aside jobs again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/process/Process.h"
#include "print/jobs/JobFile.h"
#include "tests/tools/Eventually.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = VISTREL_OUT_DIR "/QuillComposer.exe";

using vistrel_tests::Eventually;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(ComposerJobs, AJobFileThatCannotBeReadIsSetAsideAndTheComposerRunsOn) {
  const fs::path root = fs::temp_directory_path() / ("composer-jobs-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root / "00000000");
  fs::create_directories(root / "00000001");
  using vistrel::print::JobFileLine, vistrel::print::JobFooter, vistrel::print::JobHeader;
  std::ofstream(root / "00000000.JOB", std::ios::binary)
      << JobHeader("00000000", "PREVIEW_IMAGE", 1, 1, std::nullopt)
      << JobFileLine({"/" + std::string(100000, 'n'), {}, "", {}, {}}) << JobFooter();
  std::ofstream(root / "00000001.JOB", std::ios::binary) << "<Root>\r\n<Matrix rows=\"x\"></Matrix>\r\n";

  auto composer = platform::Process::Start("\"" + kProgram + "\" \"" + root.string() + "\" 1", {});
  ASSERT_NE(composer, nullptr);
  const fs::path rejected = root / "Rejected";
  ASSERT_TRUE(Eventually([&] { return Lines(rejected / "Rejected.log").size() == 2; }));
  EXPECT_TRUE(fs::exists(rejected / "00000000.JOB"));
  EXPECT_TRUE(fs::is_directory(rejected / "00000000"));
  EXPECT_TRUE(fs::exists(rejected / "00000001.JOB"));
  EXPECT_FALSE(fs::exists(root / "00000000.JOB"));
  EXPECT_FALSE(fs::exists(root / "00000001.JOB"));
  const std::vector<std::string> lines = Lines(rejected / "Rejected.log");
  EXPECT_NE(lines[0].find((root / "00000000.JOB").string() + " set aside as " + (rejected / "00000000.JOB").string() +
                          ": The job file has a line longer than 65536 characters."),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(": The job file is not a print job."), std::string::npos) << lines[1];

  // A good job after them is taken (the composer owns it from then on; it stays where it is).
  fs::create_directories(root / "00000002");
  vistrel::print::TJobFile good((root / "00000002").string());
  ASSERT_TRUE(good.Create());
  good.WriteHeader(vistrel::print::kJobTypePreviewImage, 1, 1, std::nullopt);
  good.WriteFile({(root / "00000002" / "missing").string(), {}, "", {}, {}});
  ASSERT_TRUE(good.Finish());
  ASSERT_TRUE(good.Commit(false));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(composer->ExitCode(), platform::kStillActive);
  EXPECT_TRUE(fs::exists(good.JobPath()));
  EXPECT_EQ(Lines(rejected / "Rejected.log").size(), 2u);
  composer->Terminate(1);
  ASSERT_TRUE(Eventually([&] { return composer->ExitCode() != platform::kStillActive; }));

  // A new start: nothing set aside again.
  auto again = platform::Process::Start("\"" + kProgram + "\" \"" + root.string() + "\" 2", {});
  ASSERT_NE(again, nullptr);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(again->ExitCode(), platform::kStillActive);
  EXPECT_EQ(Lines(rejected / "Rejected.log").size(), 2u);
  again->Terminate(1);
  Eventually([&] { return again->ExitCode() != platform::kStillActive; });
  fs::remove_all(root);
}
