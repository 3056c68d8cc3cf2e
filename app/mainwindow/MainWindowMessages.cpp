// The main window's own messages and keys: the stack-navigation buttons and their messages
// (0x892C to 0x8931, a burst of one code acting once), the link state after a reset (0x8004),
// the application's shortcuts (seen before any control), the application-wide hook for the
// system menu's close and the wheel over the studies panel, and the DICOM print button.
#include "app/mainwindow/TFormApplication.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/TanComposerProcess.h"
#include "platform/windows/Messages.h"
#include "viewer/frame/StackWindowDialogs.h"

namespace vistrel_main {

namespace {

constexpr uint16_t kVkPageUp = 0x21, kVkPageDown = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkF1 = 0x70,
                   kVkF10 = 0x79, kVkF11 = 0x7A, kVkF12 = 0x7B;
constexpr uint32_t kWmSysCommand = 0x0112, kWmMouseWheel = 0x020A;
constexpr platform::WParam kScClose = 0xF060;

int16_t SignedLow(uint64_t value) { return static_cast<int16_t>(value & 0xFFFF); }
int16_t SignedHigh(uint64_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

}  // namespace

void TFormApplication::BuildNavigationButtons() {
  // Beside the matrix button: first, previous, next and last stacks; reset after palette.
  auto add = [this](TToolButton*& button, const wchar_t* name, const wchar_t* caption, const wchar_t* hint,
                    TToolButton* after) {
    button = AddButton(name, caption, hint);
    int index = 0;
    for (int i = 0; i < tbPatients->ControlCount(); ++i)
      if (tbPatients->Controls(i) == after) index = i + 1;
    tbPatients->SetChildIndex(button, index);
    button->SetEnabled(false);
  };
  add(tbFirstStack, L"tbFirstStack", L"|<<", L"first stacks", tbStackMatrix);
  add(tnPrevStack, L"tnPrevStack", L"<<", L"previous stack", tbFirstStack);
  add(tbNextStack, L"tbNextStack", L">>", L"next stack", tnPrevStack);
  add(tbLastStack, L"tbLastStack", L">>|", L"last stacks", tbNextStack);
  add(tbReset, L"tbReset", L"Reset", L"reset", tbPaletteColor);
  tbReset->SetEnabled(true);

  tbFirstStack->OnClick = [this](TObject* s) { tbFirstStackClick(s); };
  tnPrevStack->OnClick = [this](TObject* s) { tnPrevStackClick(s); };
  tbNextStack->OnClick = [this](TObject* s) { tbNextStackClick(s); };
  tbLastStack->OnClick = [this](TObject* s) { tbLastStackClick(s); };
  tbLink->OnClick = [this](TObject* s) { tbLinkClick(s); };
  tbMeasurement->OnClick = [this](TObject* s) { tbMeasurementClick(s); };
  tbInverse->OnClick = [this](TObject* s) { tbInverseClick(s); };
  tbPaletteColor->OnClick = [this](TObject* s) { tbPaletteColorClick(s); };
  tbReset->OnClick = [this](TObject* s) { tbResetClick(s); };

  ApplicationEvents1 = new TApplicationEvents(this);
  ApplicationEvents1->SetName("ApplicationEvents1");
  ApplicationEvents1->OnShortCut = [this](uint16_t key, TShiftState shift, bool& handled) {
    ApplicationEvents1ShortCut(key, shift, handled);
  };
}

void TFormApplication::FormCreate(TObject*) {
  BuildNavigationButtons();
  ApplicationEvents1->OnMessage = [this](uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                         bool& handled) { OnAppMessage(message, wParam, lParam, handled); };
}

bool TFormApplication::HandleOwnMessage(uint32_t message, platform::WParam, platform::LParam lParam) {
  switch (message) {
    case kWmKeyImageArchived:
      OnKeyImageArchived(static_cast<int64_t>(lParam));
      return true;
    case kWmLinkState:
      tbLink->SetDown(SignedHigh(static_cast<uint64_t>(lParam)) == 1);
      return true;
    case kWmNextStack: WMNextStack(); return true;
    case kWmPreviousStack: WMPreviousStack(); return true;
    case kWmNextStackPage: WMNextStackPage(); return true;
    case kWmPreviousStackPage: WMPreviousStackPage(); return true;
    case kWmLastStack: WMLastStack(); return true;
    case kWmFirstStack: WMFirstStack(); return true;
    default: return false;
  }
}

// Of a burst of one navigation code (a key held down) only the last message acts.
bool TFormApplication::AnotherWaits(uint32_t message) { return platform::PeekMessage(Handle(), message, message); }

void TFormApplication::WMNextStack() {
  if (!AnotherWaits(kWmNextStack)) tbNextStack->Click();
}

void TFormApplication::WMPreviousStack() {
  if (!AnotherWaits(kWmPreviousStack)) tnPrevStack->Click();
}

void TFormApplication::WMNextStackPage() {
  if (!AnotherWaits(kWmNextStackPage)) NextStackPage();
}

void TFormApplication::WMPreviousStackPage() {
  if (!AnotherWaits(kWmPreviousStackPage)) PreviousStackPage();
}

void TFormApplication::WMLastStack() {
  if (!AnotherWaits(kWmLastStack)) tbLastStack->Click();
}

void TFormApplication::WMFirstStack() {
  if (!AnotherWaits(kWmFirstStack)) tbFirstStack->Click();
}

void TFormApplication::ApplicationEvents1ShortCut(uint16_t key, TShiftState shift, bool& handled) {
  // While a stack window's dialog is open its fields get every key: a navigation key or a
  // hanging protocol here could take away the window the dialog works for.
  if (TStackWindowDialog::AnyOpen()) {
    handled = false;
    return;
  }
  const bool modifier = (shift & (ssShift | ssAlt | ssCtrl)) != 0;
  const bool ctrl = (shift & ssCtrl) != 0;
  // The navigation keys only post; a disabled button still takes the key.
  auto post = [this](uint32_t message) { platform::PostMessage(Handle(), message, 0, 0); };
  switch (key) {
    case kVkPageUp:
      if (tnPrevStack->Enabled()) post(ctrl ? kWmPreviousStackPage : kWmPreviousStack);
      handled = true;
      return;
    case kVkPageDown:
      if (tbNextStack->Enabled()) post(ctrl ? kWmNextStackPage : kWmNextStack);
      handled = true;
      return;
    case kVkEnd:
      if (tbLastStack->Enabled()) post(kWmLastStack);
      handled = true;
      return;
    case kVkHome:
      if (tbFirstStack->Enabled()) post(kWmFirstStack);
      handled = true;
      return;
    case kVkF1:
      // The general tools see F1 first; the help opens all the same.
      RunGeneralToolShortcut(key, shift);
      pmiHelp->Click();
      handled = true;
      return;
    case kVkF11:
    case kVkF12: {
      // With a modifier the key belongs to the general tools; one no tool takes goes on to the
      // focused control.
      if (modifier) {
        handled = RunGeneralToolShortcut(key, shift);
        return;
      }
      handled = true;
      if (TPopupMenu* menu = RebuildHangingProtocolMenu ? RebuildHangingProtocolMenu() : nullptr) {
        const int count = menu->Items()->Count();
        int checked = 0;
        while (checked < count && !menu->Items()->Items(checked)->Checked()) ++checked;
        if (checked < count) {
          const int target =
              key == kVkF11 ? (checked + 1 < count ? checked + 1 : 0) : (checked >= 1 ? checked - 1 : count - 1);
          menu->Items()->Items(target)->Click();
        }
      }
      return;
    }
    default:
      // F2 to F10 are taken once the tools frame holds a tool; the other keys reach the tools
      // and then go on to the focused control all the same.
      handled = RunGeneralToolShortcut(key, shift) && key > kVkF1 && key <= kVkF10;
      return;
  }
}

void TFormApplication::OnAppMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                    bool& handled) {
  if (message == kWmSysCommand && wParam == kScClose) {
    handled = !QueryCloseComposer();
    return;
  }
  if (message == kWmMouseWheel && pnlLeft->Visible() && FStudyBoxFrameSet) {
    const int x = SignedLow(static_cast<uint64_t>(lParam));
    const int y = SignedHigh(static_cast<uint64_t>(lParam));
    TControl* panel = FStudyBoxFrameSet->Control();
    const TPoint origin = panel->ClientToScreen(TPoint{0, 0});
    // Strictly inside: the border row and column stay with what lies under them.
    if (origin.x < x && x < origin.x + panel->Width() && origin.y < y && y < origin.y + panel->Height())
      FStudyBoxFrameSet->HandleMouseWheel(SignedHigh(static_cast<uint64_t>(wParam)), x, y, handled);
  }
}

void TFormApplication::ShowDicomPrintButton(bool visible) {
  ToolButton5->SetVisible(visible);
  tbDicomPrint->SetVisible(visible);
}

bool TFormApplication::QueryCloseComposer() {
  orn_tool::TanComposerProcess* composer = vistrel::print::GetComposerProcess(false, nullptr);
  if (composer == nullptr || !composer->IsRunning()) return true;
  if (OnComposerAsked) OnComposerAsked();
  // The composer refused (unsaved pages) or gave no answer: the user decides; OK closes it.
  if (!composer->CanClose() &&
      ShowMessageBox(Texts.msgComposerIsOpen, Texts.msgWarningCaption, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return false;
  composer->Close();
  return true;
}

}  // namespace vistrel_main
