// Tool bars and buttons, track bars, up-down buttons, image lists, page scrollers and page
// controls. A check-style tool button flips Down on a user's click and then runs OnClick;
// setting Down in code runs nothing; grouped check buttons (adjacent, Grouped) release each
// other, and one stays down unless AllowAllUp. TTrackBar's OnChange runs whenever Position
// changes, also when set in code.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vcl/Controls.h"

class TPopupMenu;
class TMenuItem;

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  int Width = 16;
  int Height = 16;
  int Count() const { return static_cast<int>(FImages.size()); }
  // Adds a picture; pixels where the mask is white are transparent. Returns its index.
  int Add(TBitmap* image, TBitmap* mask);
  // Adds a picture whose pixels of the colour are transparent.
  int AddMasked(TBitmap* image, TColor maskColor);
  // Puts the picture in place of picture `index`, its pixels of the colour transparent; false
  // for a bad index.
  bool ReplaceMasked(int index, TBitmap* image, TColor maskColor);
  void Clear() { FImages.clear(); }
  // Picture `index` itself, null for a bad index, and a picture added as it is, for lists of one
  // size that show the same picture: a list's pictures are never changed in place (ReplaceMasked
  // puts a new one in), so one picture can be held by several lists.
  std::shared_ptr<TBitmap> Picture(int index) const;
  int AddPicture(std::shared_ptr<TBitmap> picture);
  // A 32-bit copy of image `index` (transparent pixels have alpha 0); false for a bad index.
  bool GetBitmap(int index, TBitmap* bitmap) const;
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;

 private:
  std::vector<std::shared_ptr<TBitmap>> FImages;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

// Custom drawing of a tool bar's buttons: the button's state and the drawing stage.
enum TCustomDrawStateBits : uint16_t {
  cdsSelected = 1, cdsGrayed = 2, cdsDisabled = 4, cdsChecked = 8, cdsFocused = 16, cdsDefault = 32,
  cdsHot = 64, cdsMarked = 128, cdsIndeterminate = 256
};
using TCustomDrawState = uint16_t;
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
using TTBCustomDrawFlags = uint16_t;
class TToolButton;
using TTBAdvancedCustomDrawBtnEvent =
    std::function<void(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                       TTBCustomDrawFlags& Flags, bool& DefaultDraw)>;

class TToolButton : public TControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  void SetParent(TWinControl* parent) override;
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle style);
  bool Down() const { return FDown; }
  // Sets the state without running OnClick; in a group it releases the others.
  void SetDown(bool down);
  bool Grouped = false;
  bool AllowAllUp = false;
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  void SetCaption(const System::WideString& caption) override;
  TPopupMenu* DropdownMenu = nullptr;
  // A user's click: a check button flips Down (in a group: goes down and releases the
  // others, or stays down unless AllowAllUp), then OnClick runs.
  void Click() override;
  void UpdateLook();
  // Runs the bar's OnAdvancedCustomDrawButton over the painted button.
  void PaintByBar();

 private:
  TToolBar* Bar() const;
  std::vector<TToolButton*> Group();
  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  int FImageIndex = -1;
};
using TTntToolButton = TToolButton;

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  TImageList* Images = nullptr;
  // Pictures of a button under the mouse and of a disabled one, at the button's ImageIndex.
  TImageList* HotImages = nullptr;
  TImageList* DisabledImages = nullptr;
  // A bar aligned left, right or not at all takes the width of its buttons at each layout.
  bool AutoSize = false;
  // Runs after a button has painted itself; Canvas() draws in tool-bar coordinates then.
  TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;
  TCanvas* Canvas() { return &FCanvas; }
  int ButtonWidth = 23;
  int ButtonHeight = 22;
  bool ShowCaptions = false;
  bool Flat = true;
  // The edge line's room above the buttons; false puts the buttons at the bar's top.
  bool TopEdge = true;
  int ButtonCount() const;
  TToolButton* Buttons(int index) const;
  // Buttons sit side by side from the left in the order they were added.
  void AlignControls() override;

 private:
  int TextWidth(const QWidget* button) const;
  TCanvas FCanvas;
  bool FSizing = false;  // AutoSize is changing the bar's width
  // The widths of the buttons' texts by font, screen resolution and text: the bar lays itself
  // out each time a button is added or changes, and measured every text again each time.
  mutable std::unordered_map<std::string, int> FTextWidths;
};

class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  // Buttons of the same parent and GroupIndex (not 0) release each other.
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Flat = false;
  bool Down() const { return FDown; }
  void SetDown(bool down);
  TBitmap* Glyph() { return &FGlyph; }
  void GlyphChanged();
  int NumGlyphs = 1;
  // Pixels between the left edge and a glyph shown without caption; -1 centres the glyph.
  // Applied by GlyphChanged.
  int Margin = -1;
  void SetCaption(const System::WideString& caption) override;
  void Click() override;

 private:
  void UpdateLook();
  bool GlyphPlaced() const;
  void PaintPlacedGlyph();
  bool FDown = false;
  TBitmap FGlyph;
};
using TTntSpeedButton = TSpeedButton;

enum TTrackBarOrientation { trHorizontal, trVertical };
// Tick marks: none, one every Frequency positions, or only at both ends.
enum TTickStyle { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int v);
  void SetMax(int v);
  // Clamped to Min..Max; OnChange runs when the value changes.
  void SetPosition(int v);
  void SetOrientation(TTrackBarOrientation orientation);
  TTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle style);
  int Frequency = 1;
  int PageSize = 2;
  TNotifyEvent OnChange;

 private:
  void Changed(int value);
  void ShowTicks();
  int FMin = 0, FMax = 10, FPosition = 0;
  TTickStyle FTickStyle = tsAuto;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
enum TUpDownDirection { updNone, updUp, updDown };
// Asked before a press moves the position; clearing AllowChange keeps the position.
using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;

class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  int Min = 0, Max = 100, Increment = 1;
  int Position() const { return FPosition; }
  void SetPosition(int v) { FPosition = std::clamp(v, Min, Max); }
  bool Wrap = false;
  TUDClickEvent OnClick;
  TUDChangingEventEx OnChangingEx;
  // A press of one arrow: moves Position by Increment (unless OnChangingEx refuses), then OnClick.
  void Press(TUDBtnType button);

 private:
  int FPosition = 0;
};

class TPageScroller : public TWinControl {
 public:
  explicit TPageScroller(TComponent* AOwner);
  // The control that scrolls (usually a tool bar).
  void SetControl(TControl* control);
  TControl* Control() const { return FControl; }
  // A control wider than the scroller scrolls with arrow buttons at both ends (no scroll bar),
  // a click about a page.

 private:
  QWidget* ChildHost() const override;
  TControl* FControl = nullptr;
};

class TTabSheet;

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int index) const { return FPages.at(static_cast<size_t>(index)); }
  TTabSheet* ActivePage() const { return FActive; }
  void SetActivePage(TTabSheet* page);
  void AlignControls() override;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActive = nullptr;
};

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  void SetPageControl(TPageControl* control);
  bool TabVisible = true;

 private:
  TPageControl* FPageControl = nullptr;
};
