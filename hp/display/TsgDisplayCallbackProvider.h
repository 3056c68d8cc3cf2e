// The engine's display commands handed to the main window: each command calls one display
// operation of the form, which finds the stack window showing the named stack and acts on it.
// A template over the form type, so that this folder never sees the program's main window;
// the program instantiates it with its own form.
//
// What the form offers (the main window's display operations):
//   void SetLayout(int columns, int rows)            (may throw)
//   bool PlaceStack(const char*, double, double, double, double), ShowStack(const char*)
//   bool SetStackMatrix(const char*, int, int), ResetStackView, StartCine, StartReconstruction
//   bool ShowInformation / SetInverse / LinkStack (const char*, bool on)
//   bool ApplyPresentationState(const char*, int32_t entry), RemovePresentationState
//   bool ApplyPaletteColor / ApplyVoiPreset (const char*, const std::wstring&), ResetPaletteColor,
//        ResetVoiPreset
//   bool SetWindowLevel(const char*, double, double), SetZoom(const char*, double),
//        FlipVertical, FlipHorizontal, Rotate(const char*, uint32_t degrees)
#pragma once

#include <cstdint>
#include <string>

#include "hp/display/iHP_DISPLAY_CALLBACK.h"

namespace ORN_hp {

template <class TForm>
class TsgDisplayCallbackProvider : public iHP_DISPLAY_CALLBACK {
 public:
  explicit TsgDisplayCallbackProvider(TForm* form) : FForm(form) {}

  bool SetLayout(int32_t columns, int32_t rows) override {
    // Without a main window no layout was made.
    if (!FForm) return false;
    try {
      FForm->SetLayout(columns, rows);
      return true;
    } catch (...) {
      return false;
    }
  }
  bool PlaceStack(const char* stackKey, double left, double top, double width, double height) override {
    return FForm && FForm->PlaceStack(stackKey, left, top, width, height);
  }
  bool ShowStack(const char* stackKey) override { return FForm && FForm->ShowStack(stackKey); }
  bool SetStackMatrix(const char* stackKey, int32_t first, int32_t second) override {
    return FForm && FForm->SetStackMatrix(stackKey, first, second);
  }
  bool ResetStackView(const char* stackKey) override { return FForm && FForm->ResetStackView(stackKey); }
  bool StartCine(const char* stackKey, int32_t loopMode, int32_t frameRate) override {
    return FForm && FForm->StartCine(stackKey, loopMode, frameRate);
  }
  bool StartReconstruction(const char* stackKey, int32_t kind) override {
    return FForm && FForm->StartReconstruction(stackKey, kind);
  }
  bool NoOpCommand1(const char*, int32_t) override { return false; }
  bool NoOpCommand2(const char*) override { return false; }
  bool ShowInformation(const char* stackKey) override { return FForm && FForm->ShowInformation(stackKey, true); }
  bool HideInformation(const char* stackKey) override { return FForm && FForm->ShowInformation(stackKey, false); }
  bool SetInverse(const char* stackKey) override { return FForm && FForm->SetInverse(stackKey, true); }
  bool ClearInverse(const char* stackKey) override { return FForm && FForm->SetInverse(stackKey, false); }
  bool LinkStack(const char* stackKey) override { return FForm && FForm->LinkStack(stackKey, true); }
  bool UnlinkStack(const char* stackKey) override { return FForm && FForm->LinkStack(stackKey, false); }
  bool ApplyPresentationState(const char* stackKey, int32_t number) override {
    return FForm && FForm->ApplyPresentationState(stackKey, number);
  }
  bool RemovePresentationState(const char* stackKey) override {
    return FForm && FForm->RemovePresentationState(stackKey);
  }
  bool ApplyPaletteColor(const char* stackKey, const wchar_t* presetName) override {
    return FForm && presetName && FForm->ApplyPaletteColor(stackKey, std::wstring(presetName));
  }
  bool ResetPaletteColor(const char* stackKey) override { return FForm && FForm->ResetPaletteColor(stackKey); }
  bool ApplyVoiPreset(const char* stackKey, const wchar_t* presetName) override {
    return FForm && presetName && FForm->ApplyVoiPreset(stackKey, std::wstring(presetName));
  }
  bool ResetVoiPreset(const char* stackKey) override { return FForm && FForm->ResetVoiPreset(stackKey); }
  bool SetWindowLevel(const char* stackKey, double centre, double width) override {
    return FForm && FForm->SetWindowLevel(stackKey, centre, width);
  }
  bool SetZoom(const char* stackKey, double factor) override { return FForm && FForm->SetZoom(stackKey, factor); }
  bool FlipVertical(const char* stackKey) override { return FForm && FForm->FlipVertical(stackKey); }
  bool FlipHorizontal(const char* stackKey) override { return FForm && FForm->FlipHorizontal(stackKey); }
  // The angle goes on as the engine gave it; the form takes it modulo 360 in quarter turns.
  bool Rotate(const char* stackKey, uint32_t degrees) override { return FForm && FForm->Rotate(stackKey, degrees); }

 private:
  TForm* FForm;  // the main window; not owned; may be null
};

}  // namespace ORN_hp
