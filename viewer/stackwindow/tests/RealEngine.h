// The real engine (Pixtrane.exe) for the stack window's tests: the generated file set (two
// patients, a CT of 40 slices of 512 x 512 first) made once per test program and removed at
// exit, the file list of its first CT images, starting an engine on a work area, ending it
// (no engine may outlive a test), the panel's last picture, a drag across a work area, and
// the fixture of one stack window on a host form with its engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process/tests/TestNames.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/PanelFrame.h"
#include "viewer/engine/TgbStackEngineProcess.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"

namespace real_engine {

namespace fs = std::filesystem;

struct RemovedAtExit {
  fs::path folder;
  ~RemovedAtExit() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

// The generated file set; empty when the generator failed.
inline const fs::path& FileSet() {
  static RemovedAtExit made;
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / platform::testing::UniqueName("stackwin-set");
    const std::string tool = std::string(VISTREL_SOURCE_DIR) + "/tests/tools/make_viewer_fileset.py";
    made.folder = dir;
    if (std::system(("/usr/bin/python3 '" + tool + "' '" + dir.string() + "' > /dev/null").c_str()) != 0)
      return fs::path();
    return dir;
  }();
  return folder;
}

// A presentation state of the first CT image (made by dcmpsmk once); the path is there only
// when dcmpsmk made it.
inline fs::path PresentationState() {
  static const fs::path state = [] {
    if (FileSet().empty()) return fs::path();
    const fs::path first = FileSet() / "PID0001" / "ST1" / "SE1" / "IM0001";
    const fs::path out = FileSet() / "PS0001";
    std::system(("dcmpsmk '" + first.string() + "' '" + out.string() + "' > /dev/null 2>&1").c_str());
    return out;
  }();
  return state;
}

// The engine's image list: the first `count` CT images, one a line, ended by a NUL.
inline std::string CtFiles(int count) {
  std::string files;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "IM%04d", i);
    files += (FileSet() / "PID0001" / "ST1" / "SE1" / name).string() + "\n";
  }
  files.push_back('\0');
  return files;
}

// Starts `engine` on the first `images` CT images drawing into `panel`; `states` is the
// presentation-state list (NUL-ended).
inline bool StartEngine(ORN_image::TgbStackEngineProcess& engine, platform::WindowHandle panel, int images,
                        const std::string& states = std::string(1, '\0')) {
  std::istringstream list(CtFiles(images)), ps(states), frames(std::string(1, '\0'));
  return engine.Start(list, ps, frames, "stack", platform::testing::OutProgram("Pixtrane.exe"), panel, vistrel_tests::kWaitBoundMs);
}

// Closes the engine's window, stops its process and checks that it ended.
inline void EndEngine(ORN_image::TgbStackEngineProcess& engine, platform::WindowHandle engineWindow) {
  if (!engine.IsStarted()) return;
  if (engineWindow) platform::PostMessage(engineWindow, platform::kWmClose, 0, 0);
  engine.Stop();
  EXPECT_FALSE(engine.IsRunning()) << "an engine outlived the test";
}

// The last picture the panel took.
inline std::vector<uint32_t> Picture(TgbWorkAreaPanel* panel) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  PanelFrame(panel, w, h, pixels);
  return pixels;
}

// A drag with the left button from the centre of a frame's work area, in ten steps.
inline void Drag(TFrameStackWindow& frame, int dx, int dy) {
  namespace msg = ORN_image::engine_msg;
  TgbWorkAreaPanel* panel = frame.WorkArea();
  const int x = panel->Width() / 2, y = panel->Height() / 2;
  platform::SendMessage(panel->Handle(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(x, y));
  for (int step = 1; step <= 10; ++step)
    platform::SendMessage(panel->Handle(), msg::kWmMouseMove, msg::kMkLButton,
                          msg::PackPoint(x + dx * step / 10, y + dy * step / 10));
  platform::SendMessage(panel->Handle(), msg::kWmLButtonUp, 0, msg::PackPoint(x + dx, y + dy));
}

// One stack window filling a shown host form, as a tile owns it; the test starts its engine.
class StackWindowWithEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FileSet().empty()) << "the generator did not run";
    main_.FreeReferenceLines = true;
    host_ = std::make_unique<TForm>(nullptr);
    host_->SetBounds(20, 20, 420, 440);
    frame_ = new TFrameStackWindow(nullptr, -1, 0, main_.Handle(), tile_.Handle());
    frame_->SetParent(host_.get());
    frame_->SetAlign(alClient);
    host_->Show();
    frame_->SetShown(true);
  }
  void TearDown() override {
    if (frame_) EndEngine(engine_, frame_->EngineWindow());
    delete frame_;
    host_.reset();
  }
  bool StartEngine(int images) { return real_engine::StartEngine(engine_, frame_->WorkArea()->Handle(), images); }

  MessageRecorder main_, tile_;
  std::unique_ptr<TForm> host_;
  TFrameStackWindow* frame_ = nullptr;
  ORN_image::TgbStackEngineProcess engine_;
};

}  // namespace real_engine
