// What the main window uses of the studies panel and its study boxes (the study browser's
// TFrameStudyBoxFrameSet and TFrameStudyBox). The main window makes a panel through the
// factory the program installs (TMainWindowParts) and talks to it through these interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/vcl/DibSection.h"
#include "platform/windows/WindowTypes.h"

class TBitmap;
class TControl;
namespace app {
class TResourceInitialization;
}

namespace vistrel_main {

using app::TResourceInitialization;

class iSTACK_WINDOW;
class iCLIENT_AREA;

// The description of one stack tile, filled by the main window.
struct TStackTileDescription {
  int32_t StudyIndex = -1;
  int32_t SeriesIndex = -1;
  int32_t StackIndex = -1;
  platform::HBITMAP Icon = nullptr;  // handed to the tile, which frees it
  int32_t SeriesNumber = 0;
  int32_t ImageCount = 0;
  std::wstring MainLabel;
  std::string SeriesDate, SeriesTime, Modality, BodyPart;
  std::wstring Description;
};

// The study box's callbacks that the main window binds.
struct TStudyBoxCallbacks {
  std::function<bool(int32_t study, int32_t stack, TStackTileDescription& description)> TileDescription;
  std::function<bool(int32_t study, int32_t series, int32_t stack, bool lossy, std::ostream& images,
                     std::ostream& presentationStates, std::ostream& frames, std::string& key)>
      EngineFileLists;
  std::function<bool(iSTACK_WINDOW& window)> PlaceNewWindow;
  std::function<bool(iSTACK_WINDOW& window, int32_t cell)> PlaceWindowInCell;
};

// One stack tile of a study box (the study browser's TFrameStackInfo).
class iSTACK_INFO {
 public:
  virtual ~iSTACK_INFO() = default;
  // The user's click on the tile: shows its stack (window and engine) and selects the tile.
  virtual void Click() = 0;
  virtual bool IsSelected() = 0;
  virtual bool IsShown() = 0;
  // Shows the stack in the first empty cell, or hides it and leaves its cell.
  virtual void SetShown(bool shown) = 0;
  // Selects (activates its stack window) or unselects the tile.
  virtual void NotifyActivation(bool activate) = 0;
  // Opens the stack in that cell (a shown one has its window moved there).
  virtual bool PlaceInCell(int cell, bool select) = 0;
  // The handle of the tile's stack window; 0 without one.
  virtual platform::WindowHandle StackWindowHandle() = 0;
  virtual bool IsLossyWanted() = 0;
  // The study, series and stack index the tile was filled with.
  virtual void GetIndexes(int& study, int& series, int& stack) = 0;
};

class iSTUDY_BOX {
 public:
  virtual ~iSTUDY_BOX() = default;
  // A non-empty text shows the attachments button, which calls `open` with the text.
  virtual void SetAttachments(const std::string& text, std::function<void(const std::string&)> open) = 0;
  virtual void SetStatusHint(const std::wstring& hint) = 0;
  virtual void SetStatusImage(bool show, TBitmap* bitmap) = 0;
  virtual void ApplyGuiSettings(TResourceInitialization* resources) = 0;
  // -1 hides the lossy button; otherwise shown, down for a value other than 0.
  virtual void SetLossyState(int state) = 0;
  virtual void SetCallbacks(const TStudyBoxCallbacks& callbacks) = 0;

  // --- Showing a study and stack navigation ---
  // The study index the box was made with.
  virtual int StudyKey() = 0;
  // Not closed (its close button up).
  virtual bool IsEnabled() = 0;
  virtual bool IsExpanded() = 0;
  virtual bool Expand() = 0;
  virtual bool Collapse() = 0;
  // Reopens a closed box (close button up, its handler run).
  virtual void Reopen() = 0;
  // The box's tile-order button: down shows the tiles reversed from the order of building.
  virtual bool IsSortingForwardDown() = 0;
  // Presses the tile-order button and runs its handler (the tiles are reversed).
  virtual void PressSortingForward() = 0;
  virtual int TileCount() = 0;
  // The tile at a position as the box shows it; std::out_of_range("deque") outside the tiles.
  virtual iSTACK_INFO* Tile(int position) = 0;
  // The number of images of all its stacks (the range of its study navigator).
  virtual int ImageTotal() = 0;
  virtual void StartNavigatorForward() = 0;
  // The tile of a stack; std::out_of_range("deque") when none matches.
  virtual iSTACK_INFO* FindStackInfo(int study, int series, int stack) = 0;
  virtual bool AreAllStacksLossy() = 0;
  // Its key-image tiles save their transient key images.
  virtual void SaveTransientKeyImages() {}
};

// The studies panel's callbacks that the main window binds (the others stay unbound until
// their owners exist).
struct TStudiesPanelCallbacks {
  // A box was closed or reopened.
  std::function<void(bool enabled)> StudyBoxEnabledChanged;
  // A tile of a box became the selected one (the tile may be null).
  std::function<void(iSTUDY_BOX* box, iSTACK_INFO* tile)> StackSelected;
  // A stack window paged before its first image or past its last.
  std::function<void()> PreviousStack, NextStack;
  // The key kept for an image of a stack and the image's file (a stack window's tag viewer).
  std::function<bool(int study, int series, int stack, int image, std::string& text, std::string& file)>
      ImageFileNames;
  // A stack window of the tile's stack delivered a key image's capture block: true when it was
  // written; `created` for a new key-image series, `stackIndex` the study's index of its stack.
  std::function<bool(const void* block, uint32_t size, int study, int series, int stack, bool& created,
                     int& stackIndex)>
      KeyImageAdded;
  // A transient key image (by its SOP Instance UID) is taken back.
  std::function<bool(const std::wstring& keyImage)> KeyImageRemoved;
  // A key-image tile saves the transient key images of its stack.
  std::function<bool(int study, int series, int stack)> SaveKeyImages;
  // A tile asks for its stack to be placed (the hanging protocols' stack initialisation): true
  // when it was, and the tile then does not show it itself.
  std::function<bool(int study, int series, int stack)> PlaceStack;
};

class iSTUDIES_PANEL {
 public:
  virtual ~iSTUDIES_PANEL() = default;
  virtual TControl* Control() = 0;
  virtual void SetCallbacks(const TStudiesPanelCallbacks& callbacks) = 0;
  // The new box, inserted first or appended; owned by the panel.
  virtual iSTUDY_BOX* AddStudyFirst(const std::wstring& title, int32_t study, int32_t stackCount) = 0;
  virtual iSTUDY_BOX* AddStudyLast(const std::wstring& title, int32_t study, int32_t stackCount) = 0;
  // The box of the study added next may be made ahead (and read its GUI settings from the
  // record, when given) while the panel waits for its turn.
  virtual void PrepareStudy(const std::wstring& title, int32_t study, int32_t stackCount,
                            TResourceInitialization* resources) {}
  virtual int GetStackCount() = 0;
  virtual int GetPreferredWidth() = 0;
  virtual void ReverseStudyOrder() = 0;
  virtual void StopStudyNavigators() = 0;

  // --- Showing a study and stack navigation (the global stack index counts the tiles of the
  // open boxes in panel and tile order) ---
  virtual int BoxCount() = 0;
  // The box at a position of the panel; std::out_of_range("deque") outside the boxes.
  virtual iSTUDY_BOX* Box(int position) = 0;
  virtual int GetLastStackIndex() = 0;
  // 0 when some box is open, else -1.
  virtual int CheckEnabledStudy() = 0;
  // The position of the box holding a stack; -1 when none.
  virtual int FindStudyByStackIndex(int index) = 0;
  // The global index of the first stack of the first expanded open box; -1 when none.
  virtual int GetFirstExpandedStackIndex() = 0;
  // The tile of a stack (its box expanded first when asked); null when none.
  virtual iSTACK_INFO* GetStackInfo(int index, bool expand) = 0;
  // The global index of the stack a window shows; -1 when no open box holds it.
  virtual int GetStackIndexByWindow(platform::WindowHandle window) = 0;
  // Expands the open boxes that show a stack and collapses the others.
  virtual void ExpandStudiesWithOpenStacks() = 0;
  // A wheel turn at a screen point: true (also in `handled`) when a box took it.
  virtual bool HandleMouseWheel(int delta, int x, int y, bool& handled) = 0;
  virtual bool AreAllStacksLossy() = 0;
  // Some tile of some box is in lossy mode.
  virtual bool HasLossyStack() { return false; }
  // The transient key images of every key-image tile.
  virtual int GetTransientKeyImageCount() { return 0; }

  // --- Study status ---
  // The study key of the box that last reported a tile selection; -1 when none.
  virtual int SelectedStudyKey() { return -1; }
  // The box whose study key is `study` (boxes may stand in reverse order); null when none.
  // The one way to find a study's box: never by position.
  iSTUDY_BOX* FindStudyBox(int study) {
    for (int i = 0; i < BoxCount(); ++i)
      if (iSTUDY_BOX* box = Box(i); box->StudyKey() == study) return box;
    return nullptr;
  }
  // --- Hanging protocols (display operations, button and menu); a panel without them refuses ---
  // Expands the box of a study and waits (bounded) until its tiles exist; false when no box
  // shows the study or it cannot be expanded.
  virtual bool ExpandStudyBox(int32_t study) { return false; }
  // The tile of the stack opens its stack in the cell, or moves its open window there and,
  // with `reinitialise`, restarts a moved window's engine; either way it waits for the engine.
  // False without a tile or when its window cannot move.
  virtual bool LoadStackIntoCell(int32_t study, int32_t series, int32_t stack, int32_t cell, bool reinitialise) {
    return false;
  }
  // The study of the first expanded open box, else of the first box; -1 without boxes.
  virtual int32_t FirstExpandedStudy() { return -1; }
  // The study whose box holds the stack window of that handle; -1 when none.
  virtual int32_t StudyOfWindow(intptr_t window) { return -1; }
  // The protocol the box of a study remembers (0 for a new box); false when no box shows it.
  virtual bool GetRememberedProtocol(int32_t study, int32_t& protocol) { return false; }
  virtual void SetRememberedProtocol(int32_t study, int32_t protocol) {}
};

// How the program makes the parts of the main window that other subsystems build; an empty
// factory leaves that part out (the window then shows no study boxes, or no cells).
struct TMainWindowParts {
  std::function<std::unique_ptr<iSTUDIES_PANEL>()> MakeStudiesPanel;
  std::function<std::unique_ptr<iCLIENT_AREA>()> MakeClientArea;
};

}  // namespace vistrel_main
