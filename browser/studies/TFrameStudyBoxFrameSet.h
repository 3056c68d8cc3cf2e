// The studies panel: a scroll box holding one study box per study of the current patient, top
// to bottom. It numbers the stacks of the open boxes with one global stack index, shares its
// height among the boxes, forwards their notifications to the main window, takes the mouse
// wheel over the boxes and owns the memory supervisor, which it stops (waiting for its
// thread) before any box is destroyed.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "browser/studies/StudyBrowserHost.h"
#include "browser/studies/StudyOwnerEvents.h"
#include "browser/studies/TFrameStudyBox.h"
#include "browser/supervisor/TanMemoryResourceSupervisor.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace ORN_browser {

class TFrameStudyBoxFrameSet : public TFrame, public TStudyOwnerEvents {
 public:
  static constexpr int kScrollBarSize = 24;

  // The host stays the main window's and must outlive the panel; null: no main window.
  TFrameStudyBoxFrameSet(TComponent* owner, const TStudyBrowserHost* host = nullptr);
  ~TFrameStudyBoxFrameSet() override;

  // Boxes.
  TFrameStudyBox* AddStudyFirst(const std::wstring& title, int studyKey, int stackCount);
  TFrameStudyBox* AddStudyLast(const std::wstring& title, int studyKey, int stackCount);
  // Makes the box of the study that comes next ahead of its adding, while the panel waits for
  // its turn; adding that study (same title, key and stack count) then takes this box. One is
  // kept at a time: while it waits, another call makes none.
  // With a start-up record, the box reads its GUI settings from it ahead as well.
  void PrepareStudy(const std::wstring& title, int studyKey, int stackCount,
                    app::TResourceInitialization* resources = nullptr);
  void ReverseStudyOrder();
  int BoxCount() const { return static_cast<int>(boxes_.size()); }
  // Raises std::out_of_range("deque") outside 0..BoxCount()-1.
  TFrameStudyBox* Box(int index) const;
  int SelectedStudyKey() const { return selectedStudyKey_; }

  // The global stack index: the tiles of the open boxes in panel and tile order.
  int GetStackCount() const;
  int GetLastStackIndex() const { return GetStackCount() - 1; }
  int CheckEnabledStudy() const;
  int FindStudyByStackIndex(int index) const;
  iSTACK_TILE* GetStackInfo(int index, bool expand);
  int GetFirstExpandedStackIndex() const;
  int FindFirstExpandedStudy() const;
  int FindStudyByWindow(platform::WindowHandle window) const;
  int GetStackIndexByWindow(platform::WindowHandle window, int first) const;

  // By identity and state.
  iSTACK_TILE* FindStackInfo(int study, int series, int stack) const;
  bool ExpandStudy(int studyKey);
  bool AreAllStacksLossy() const;
  bool HasLossyStack() const;
  int GetTransientKeyImageCount() const;
  int GetPreferredWidth() const;

  // Commands to all boxes.
  void ExpandStudiesWithOpenStacks();
  void StopStudyNavigators();
  void FitStudyBoxes(int available);

  // The mouse wheel at a screen point; true (also in `handled`) when a tile area took it.
  bool HandleMouseWheel(int delta, int x, int y, bool& handled);
  bool HandleWheelOverBoxes(int delta, int x, int y);
  void ScrollBoxMouseWheel(int delta);

  // The memory supervisor (none when the settings give no limit below 100).
  void StartMemorySupervisor();
  void StopMemorySupervisor();
  TanMemoryResourceSupervisor* Supervisor() const { return supervisor_.get(); }
  // The supervisor's handler: closes the engine of the stack hidden longest; true when it did.
  bool ReleaseOldestHiddenStack(int limit, int load);

  platform::LResult WndProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);

  // The boxes' events reach the main window through the closures of TStudyOwnerEvents that it
  // installs here; an empty one answers false, 0 or nothing.

  TScrollBox* ScrollBox;

 private:
  TFrameStudyBox* MakeBox(const std::wstring& title, int studyKey, int stackCount);
  void InstallBoxHandlers(TFrameStudyBox* box);
  void BringIntoView(TFrameStudyBox* box);
  void OnStudyBoxResized();

  const TStudyBrowserHost* host_;
  std::deque<std::unique_ptr<TFrameStudyBox>> boxes_;
  // The box made ahead (PrepareStudy) with what it was made for.
  struct TPreparedBox {
    std::unique_ptr<TFrameStudyBox> box;
    std::wstring title;
    int studyKey = -1;
    int stackCount = 0;
  } prepared_;
  int selectedStudyKey_ = -1;
  std::unique_ptr<TanMemoryResourceSupervisor> supervisor_;
  bool destroying_ = false;
};

}  // namespace ORN_browser
