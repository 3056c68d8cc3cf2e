// Linked into every test program: the process takes the desktop's locale from its environment
// (LANG, LC_ALL, ...) before the tests run, as the workstation's programs do through Qt. The
// suite run under LC_ALL=de_DE.UTF-8 or tr_TR.UTF-8 (scripts/test.sh) thus meets decimal commas
// and Turkish letters in every test, not only in those that start a Qt application.
#include <clocale>

namespace {

[[maybe_unused]] const bool kTaken = std::setlocale(LC_ALL, "") != nullptr;

}  // namespace
