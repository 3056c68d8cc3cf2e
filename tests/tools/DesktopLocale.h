// A desktop's locale taken into the test's process, as Qt takes the user's into the program
// (setlocale(LC_ALL, "")), and the one before it restored at the end of the scope. The two the
// suite is run under: a decimal comma (printf's "%.1f" of 2.5 is "2,5", strtod stops at '.')
// and Turkish letters (towupper('i') is U+0130, toupper('i') stays 'i'). scripts/install-deps.sh
// makes both.
#pragma once

#include <clocale>
#include <string>

namespace vistrel_tests {

constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";
constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

// No name (nullptr) keeps the locale the test runs under, so that a table of cases can hold
// "as started" beside the desktops.
class DesktopLocale {
 public:
  explicit DesktopLocale(const char* name) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    before_ = before ? before : "C";
    installed_ = name == nullptr || std::setlocale(LC_ALL, name) != nullptr;
  }
  ~DesktopLocale() { std::setlocale(LC_ALL, before_.c_str()); }
  DesktopLocale(const DesktopLocale&) = delete;
  DesktopLocale& operator=(const DesktopLocale&) = delete;

  // False when the machine lacks the locale (scripts/install-deps.sh makes it).
  bool Installed() const { return installed_; }

 private:
  std::string before_;
  bool installed_ = false;
};

}  // namespace vistrel_tests
