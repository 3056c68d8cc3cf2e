// For the end-to-end tests and the benchmark: the main window's display commands as the
// hanging-protocol engine calls them, each passed on unchanged and reported as one line
// "hp command: <name> <stack>: yes|no; t=<start> +<milliseconds taken>" on the program's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "hp/display/iHP_DISPLAY_CALLBACK.h"

namespace vistrel_program {

// Stands between the hanging-protocol engine and the real display, timing commands without
// changing their outcome. A command method wraps the matching call on the wrapped display in a
// lambda and hands it to Report, which runs it between two clock readings, prints the line and
// returns the display's own answer. Two no-op commands bypass Report. The object keeps no state
// between commands, only the display reference and the clock function.
class TReportingDisplayCallbacks : public ORN_hp::iHP_DISPLAY_CALLBACK {
 public:
  using Clock = long long (*)();
  // The display is held by reference and not owned, so it must outlive this object. The clock is
  // called without a null check, so it must be a real function.
  TReportingDisplayCallbacks(ORN_hp::iHP_DISPLAY_CALLBACK& display, Clock now) : FDisplay(display), FNow(now) {}

  bool SetLayout(int32_t columns, int32_t rows) override {
    // This command has no stack key, so the layout takes the key's place in the line, columns
    // first: 3 columns and 2 rows give "3x2".
    return Report("SetLayout", std::to_string(columns) + "x" + std::to_string(rows),
                  [&] { return FDisplay.SetLayout(columns, rows); });
  }
  bool PlaceStack(const char* key, double left, double top, double width, double height) override {
    // Only the key reaches the line; the rectangle goes to the display alone, as do the extra
    // arguments of the other keyed commands. Capturing by reference is sound because Report runs
    // the lambda before it returns.
    return Report("PlaceStack", key, [&] { return FDisplay.PlaceStack(key, left, top, width, height); });
  }
  bool ShowStack(const char* key) override {
    return Report("ShowStack", key, [&] { return FDisplay.ShowStack(key); });
  }
  bool SetStackMatrix(const char* key, int32_t first, int32_t second) override {
    return Report("SetStackMatrix", key, [&] { return FDisplay.SetStackMatrix(key, first, second); });
  }
  bool ResetStackView(const char* key) override {
    return Report("ResetStackView", key, [&] { return FDisplay.ResetStackView(key); });
  }
  bool StartCine(const char* key, int32_t loopMode, int32_t frameRate) override {
    return Report("StartCine", key, [&] { return FDisplay.StartCine(key, loopMode, frameRate); });
  }
  bool StartReconstruction(const char* key, int32_t kind) override {
    return Report("StartReconstruction", key, [&] { return FDisplay.StartReconstruction(key, kind); });
  }
  // The no-op commands are forwarded without a line, so a count of printed lines does not include
  // them.
  bool NoOpCommand1(const char* key, int32_t value) override { return FDisplay.NoOpCommand1(key, value); }
  bool NoOpCommand2(const char* key) override { return FDisplay.NoOpCommand2(key); }
  bool ShowInformation(const char* key) override {
    return Report("ShowInformation", key, [&] { return FDisplay.ShowInformation(key); });
  }
  bool HideInformation(const char* key) override {
    return Report("HideInformation", key, [&] { return FDisplay.HideInformation(key); });
  }
  bool SetInverse(const char* key) override {
    return Report("SetInverse", key, [&] { return FDisplay.SetInverse(key); });
  }
  bool ClearInverse(const char* key) override {
    return Report("ClearInverse", key, [&] { return FDisplay.ClearInverse(key); });
  }
  bool LinkStack(const char* key) override {
    return Report("LinkStack", key, [&] { return FDisplay.LinkStack(key); });
  }
  bool UnlinkStack(const char* key) override {
    return Report("UnlinkStack", key, [&] { return FDisplay.UnlinkStack(key); });
  }
  bool ApplyPresentationState(const char* key, int32_t number) override {
    return Report("ApplyPresentationState", key, [&] { return FDisplay.ApplyPresentationState(key, number); });
  }
  bool RemovePresentationState(const char* key) override {
    return Report("RemovePresentationState", key, [&] { return FDisplay.RemovePresentationState(key); });
  }
  bool ApplyPaletteColor(const char* key, const wchar_t* name) override {
    return Report("ApplyPaletteColor", key, [&] { return FDisplay.ApplyPaletteColor(key, name); });
  }
  bool ResetPaletteColor(const char* key) override {
    return Report("ResetPaletteColor", key, [&] { return FDisplay.ResetPaletteColor(key); });
  }
  bool ApplyVoiPreset(const char* key, const wchar_t* name) override {
    return Report("ApplyVoiPreset", key, [&] { return FDisplay.ApplyVoiPreset(key, name); });
  }
  bool ResetVoiPreset(const char* key) override {
    return Report("ResetVoiPreset", key, [&] { return FDisplay.ResetVoiPreset(key); });
  }
  bool SetWindowLevel(const char* key, double centre, double width) override {
    return Report("SetWindowLevel", key, [&] { return FDisplay.SetWindowLevel(key, centre, width); });
  }
  bool SetZoom(const char* key, double factor) override {
    return Report("SetZoom", key, [&] { return FDisplay.SetZoom(key, factor); });
  }
  bool FlipVertical(const char* key) override {
    return Report("FlipVertical", key, [&] { return FDisplay.FlipVertical(key); });
  }
  bool FlipHorizontal(const char* key) override {
    return Report("FlipHorizontal", key, [&] { return FDisplay.FlipHorizontal(key); });
  }
  bool Rotate(const char* key, uint32_t degrees) override {
    return Report("Rotate", key, [&] { return FDisplay.Rotate(key, degrees); });
  }

 private:
  template <class Command>
  bool Report(const char* name, const std::string& what, Command command) {
    // The clock is read after the text has been built, so the time covers the command alone.
    const long long start = FNow();
    const bool done = command();
    // The second reading is taken as an argument, before printf writes, so printing is not
    // counted. A SetLayout of 2x1 that runs from 1200 to 1234 and succeeds gives "hp command:
    // SetLayout 2x1: yes; t=1200 +34".
    std::printf("hp command: %s %s: %s; t=%lld +%lld\n", name, what.c_str(), done ? "yes" : "no", start,
                FNow() - start);
    // Output to a pipe or file is normally buffered; flushing lets a reader see the line at once
    // and keeps it if the process ends abruptly.
    std::fflush(stdout);
    return done;
  }
  // A key the engine sent as null is reported as empty.
  template <class Command>
  bool Report(const char* name, const char* key, Command command) {
    // The std::string argument selects the other overload, so this does not call itself. Only the
    // printed text is replaced: the lambda still passes the original null to the display.
    return Report(name, std::string(key ? key : ""), command);
  }

  ORN_hp::iHP_DISPLAY_CALLBACK& FDisplay;
  Clock FNow;
};

}  // namespace vistrel_program
