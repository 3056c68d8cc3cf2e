// The events a study box reports to its owner. The studies panel owns the boxes and reports the
// same events to the main window, so both carry this one record: the panel forwards each box's
// event to its own closure of the same name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "browser/studies/StudyTiles.h"

namespace ORN_browser {

class TFrameStudyBox;

// An event that is not installed is skipped and answers false, 0 or nothing.
struct TStudyOwnerEvents {
  std::function<void(TFrameStudyBox* box, iSTACK_TILE* tile)> OnStackSelected;
  std::function<void(bool enabled)> OnStudyEnabledChanged;
  std::function<void()> OnStudyOrderChanged;
  // A stack window receives a derived series: the owner answers in `stackIndex` the index of
  // a stack to add to the study, -1 when the request adds none.
  std::function<bool(const void* request, iSTACK_TILE* tile, int& stackIndex)> OnMprSeriesRequest;
  std::function<bool(const void* request, iSTACK_TILE* tile)> OnSecondaryCaptureRequest;
  std::function<bool(const void* data, uint32_t size, iTILE_STACK_WINDOW* window, iSTACK_TILE* tile, bool& created,
                     int& stackIndex)>
      OnKeyImageAdded;
  std::function<bool(const std::wstring& keyImage)> OnKeyImageRemoved;
  std::function<bool(int study, int series, int stack, int image, std::string& text, std::string& fileName)>
      OnImageFileRequest;
  std::function<bool(int study, int series, int stack)> OnSaveKeyImages;
  std::function<void()> OnPreviousStack, OnNextStack;
  std::function<int(int study, int series, int stack)> OnPlaceStack;
};

}  // namespace ORN_browser
