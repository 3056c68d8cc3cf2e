// The start's error boxes shown by a test's own function instead of the application's message
// box; null returns to the message box.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "print/composer/ComposerRun.h"

namespace vistrel::print {

inline void SetPrintErrorBox(std::function<void(const std::string& text, const std::string& caption)> box) {
  composer_run_detail::ErrorBoxes& shown = composer_run_detail::Shown();
  std::lock_guard<std::mutex> lock(shown.lock);
  shown.box = std::move(box);
}

}  // namespace vistrel::print
