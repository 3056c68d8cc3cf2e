// The display commands of the hanging-protocol engine: the matrix of stack windows, which stack
// goes into which cell, and what the window showing a stack does. A stack is named by its stack
// key (8-bit, NUL-terminated); preset names are wide texts; positions are fractions of the
// client area. Every command answers true when it was carried out.
#pragma once

#include <cstdint>

namespace ORN_hp {

class iHP_DISPLAY_CALLBACK {
 public:
  virtual ~iHP_DISPLAY_CALLBACK() = default;
  virtual bool SetLayout(int32_t columns, int32_t rows) = 0;
  virtual bool PlaceStack(const char* stackKey, double left, double top, double width, double height) = 0;
  virtual bool ShowStack(const char* stackKey) = 0;
  virtual bool SetStackMatrix(const char* stackKey, int32_t first, int32_t second) = 0;
  virtual bool ResetStackView(const char* stackKey) = 0;
  virtual bool StartCine(const char* stackKey, int32_t loopMode, int32_t frameRate) = 0;
  virtual bool StartReconstruction(const char* stackKey, int32_t kind) = 0;
  // Two commands without effect: always no.
  virtual bool NoOpCommand1(const char* stackKey, int32_t value) = 0;
  virtual bool NoOpCommand2(const char* stackKey) = 0;
  virtual bool ShowInformation(const char* stackKey) = 0;
  virtual bool HideInformation(const char* stackKey) = 0;
  virtual bool SetInverse(const char* stackKey) = 0;
  virtual bool ClearInverse(const char* stackKey) = 0;
  virtual bool LinkStack(const char* stackKey) = 0;
  virtual bool UnlinkStack(const char* stackKey) = 0;
  // Entry n of the window's presentation-state list, 0 being the image without one.
  virtual bool ApplyPresentationState(const char* stackKey, int32_t number) = 0;
  virtual bool RemovePresentationState(const char* stackKey) = 0;
  virtual bool ApplyPaletteColor(const char* stackKey, const wchar_t* presetName) = 0;
  virtual bool ResetPaletteColor(const char* stackKey) = 0;
  virtual bool ApplyVoiPreset(const char* stackKey, const wchar_t* presetName) = 0;
  virtual bool ResetVoiPreset(const char* stackKey) = 0;
  virtual bool SetWindowLevel(const char* stackKey, double centre, double width) = 0;
  virtual bool SetZoom(const char* stackKey, double factor) = 0;
  virtual bool FlipVertical(const char* stackKey) = 0;
  virtual bool FlipHorizontal(const char* stackKey) = 0;
  // Quarter turns to the right: the angle modulo 360, divided by 90.
  virtual bool Rotate(const char* stackKey, uint32_t degrees) = 0;
};

}  // namespace ORN_hp
