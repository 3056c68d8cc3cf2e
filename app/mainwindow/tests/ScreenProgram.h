// What the screenshot programs of the main window share: the English module loaded for their
// lifetime, its GUI_COLORS page read as the program entry's colours object reads it, pumping
// messages for a while, and saving a control's screenshot into a folder with a report line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/support/PropertiesPage.h"
#include "platform/resources/ResourceModule.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"

namespace app::test {

class EnglishModule {
 public:
  EnglishModule() : module_(platform::LoadResourceModule("Lingopack_English.dll")) {
    if (!module_) std::fprintf(stderr, "Lingopack_English.dll not found\n");
  }
  ~EnglishModule() {
    if (module_) platform::FreeResourceModule(module_);
  }
  EnglishModule(const EnglishModule&) = delete;
  EnglishModule& operator=(const EnglishModule&) = delete;
  HMODULE Handle() const { return module_; }

 private:
  HMODULE module_;
};

class PageColors : public TvsColors {
 public:
  explicit PageColors(const std::wstring& page) : TvsColors(nullptr) { page_.Init(page, -1); }
  TColor GetColor(const std::wstring& name, TColor fallback) const override {
    auto& page = const_cast<TsgPropertiesPage&>(page_);
    if (!page.SeekChild(name)) return fallback;
    return page.GetChildAttribute<int32_t>(L"red", 0, -1) | page.GetChildAttribute<int32_t>(L"green", 0, -1) << 8 |
           page.GetChildAttribute<int32_t>(L"blue", 0, -1) << 16;
  }

 private:
  TsgPropertiesPage page_;
};

inline void Pump(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Saves `folder`/`name` after the control had 300 ms to draw; says so on standard output.
inline bool Save(TControl* control, const std::string& folder, const char* name) {
  Pump(300);
  const std::string path = folder + "/" + name;
  const bool ok = SaveScreenshot(control, path, 0);
  std::printf("%s %s\n", ok ? "saved" : "cannot write", path.c_str());
  std::fflush(stdout);
  return ok;
}

// The same for a window just shown: it is first waited for until it is on the screen.
inline bool SaveShown(TControl* window, const std::string& folder, const char* name) {
  WaitUntilExposed(window, 3000);
  return Save(window, folder, name);
}

}  // namespace app::test
