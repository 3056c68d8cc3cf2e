// Drives QuillComposer.exe as the workstation does, for run_composer.sh: makes the run's
// composer process (its events), starts the composer with the workstation's command line
// (without activation), asks CAN_CLOSE before and after a job arrives and after it was printed,
// activates it twice and closes it. It prints one line per step; the script looks for the
// composer's window before the job and with the job, puts another window over the composer
// after the first activation, takes the screenshot after the second and clicks Print when told
// (files "empty-checked", "job-checked", "covered", "shot-done" and "print-done" in the work
// folder).
//   ComposerDriver <out folder> <work folder> <make_sc_images.py>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "print/composer/ComposerRun.h"
#include "print/composer/TanComposerProcess.h"
#include "print/jobs/JobFile.h"
#include "print/jobs/PrintFolders.h"
#include "print/overlay/ScreenInfoHandler.h"
#include "print/overlay/tests/ScreenInfoBlock.h"
#include "print/state/PresentationStateFiles.h"
#include "tests/tools/Eventually.h"

namespace fs = std::filesystem;
using namespace vistrel::print;

namespace {

using vistrel_tests::Eventually;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A job of six secondary captures in a 3 x 2 matrix with their presentation states.
bool WriteJob(const std::string& root, const std::string& script) {
  const std::string folder = root + "/00000000";
  if (std::system(("/usr/bin/python3 " + script + " " + folder + " 6").c_str()) != 0) return false;
  TJobFile job(folder);
  if (!job.Create() || !job.WriteHeader(kJobTypePrintPreview, 3, 2, std::nullopt)) return false;
  for (int i = 0; i < 6; ++i) {
    const std::string name = folder + "/" + Hex8(uint32_t(i));
    const std::u16string number = u"IM " + std::u16string(1, char16_t(u'1' + i)) + u"/6";
    const print_test::Bytes block = print_test::ScreenInfoBlock(
        {print_test::LayoutBlock({{u"Print^Manager", u"PM1"}, {number}, {u"W 256 C 128"}, {u"ZOOM 1.00"}}, u"Default")},
        {u"A", u"R", u"L", u"P"}, u"");
    ORN_image::TanScreenInfoHandler texts;
    ORN_image::engine_msg::RenderedImageState state{};
    state.WindowWidth = 256, state.WindowCenter = 128;
    if (!texts.Load(block.data(), block.size()) || !WritePresentationStateFiles(true, state, texts, name, nullptr))
      return false;
    job.WriteFile({name, name, "info", i / 3, i % 3});
  }
  return job.Finish() && job.Commit(false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string out = argv[1], work = argv[2], script = argv[3];
  const std::string id = GetRunId(true);
  orn_tool::TanComposerProcess* composer = GetComposerProcess(true, id.c_str());
  const std::string root = work + "/" + id;
  if (!composer->HasEvents() || !ForceFolder(root)) return 3;
  const std::string command = ComposerCommand(out + "/QuillComposer.exe", root);
  Say("COMMAND " + command + " " + id);
  if (!StartComposer(command, false)) return 4;
  // The composer answers once it is up; a loaded machine may take long to start it.
  Say(std::string("CANCLOSE_EMPTY ") + (composer->QueryCanClose(vistrel_tests::kWaitBoundMs) ? "yes" : "no"));
  // Started without activation and answering: the script looks for its window before the job.
  Say("EMPTY");
  if (!Eventually([&] { return fs::exists(work + "/empty-checked"); })) return 9;
  if (!WriteJob(root, script)) return 5;
  // Asked until the composer has taken the job in (it watches its folder).
  const bool held = Eventually([&] { return !composer->QueryCanClose(vistrel_tests::kWaitBoundMs); });
  Say(std::string("CANCLOSE_JOB ") + (held ? "no" : "yes"));
  // Holding the job, not yet activated: the script looks for its window again.
  Say("JOB");
  if (!Eventually([&] { return fs::exists(work + "/job-checked"); })) return 10;
  // The first activation shows the window; the second, once it is covered, raises it.
  composer->Activate();
  Say("COVER");
  if (!Eventually([&] { return fs::exists(work + "/covered"); })) return 8;
  composer->Activate();
  Say("SHOT");
  if (!Eventually([&] { return fs::exists(work + "/shot-done"); })) return 6;
  Say("PRINT");
  if (!Eventually([&] { return fs::exists(work + "/print-done"); })) return 7;
  Say(std::string("CANCLOSE_PRINTED ") + (composer->QueryCanClose(vistrel_tests::kWaitBoundMs) ? "yes" : "no"));
  composer->Close();
  Say(std::string("CLOSED ") + (Eventually([&] { return !composer->IsRunning(); }) ? "yes" : "no"));
  return 0;
}
