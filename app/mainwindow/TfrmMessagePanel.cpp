/*
 * Drains messages from a file-set proxy into a list and shows one at a time on two labels. A
 * polling tick fills FMessages and changes the label texts only if the list was empty; a click
 * removes the selected message and shows what the list selects next. A second timer blinks both
 * labels while more than one message is held. Both timers start disabled, so nothing is polled
 * before StartPolling. SetMessage writes to the label directly and leaves the list alone.
 */
#include "app/mainwindow/TfrmMessagePanel.h"

#include <array>
#include <cstring>

#include "app/mainwindow/Spacer.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "platform/text/CodePageConversion.h"

namespace vistrel_main {

namespace {

// Truncates toward zero: 33 at a factor of 1.25 is 41.25 and gives 41.
int Times(int value, double factor) { return static_cast<int>(value * factor); }

TLabel* NewLabel(TfrmMessagePanel* frame, const char* name, TAlign align) {
  auto* label = new TLabel(frame);
  label->SetName(name);
  label->SetParent(frame);
  label->SetAlign(align);
  label->SetTransparent(true);
  label->SetLayout(tlCenter);
  label->ShowHint = true;
  label->Font.Name = "MS Sans Serif";
  label->Font.SetHeight(-11);
  label->Font.Color = clWhite;
  label->FontChanged();
  label->SetCaption(L"");
  return label;
}

// The host's text: at most the buffer's bytes up to its first zero, in the ANSI code page.
std::wstring HostText(const char* buffer, size_t size) {
  const std::string bytes(buffer, strnlen(buffer, size));
  std::wstring text;
  if (!platform::MultiByteToWide(0, bytes, text)) text.assign(bytes.begin(), bytes.end());
  return text;
}

}  // namespace

TfrmMessagePanel::TfrmMessagePanel(TComponent* owner) : TFrame(owner) {
  SetName("frmMessagePanel");
  SetBounds(0, 0, 320, 33);
  SetColor(clBtnFace);
  // Placed right to left as the form resource aligns them: spacers at the ends, the time
  // right-justified, the message in the rest.
  bvLeft = NewSpacer(this, this, "bvLeft", alLeft, 10);
  bvRight = NewSpacer(this, this, "bvRight", alRight, 10);
  lblTime = NewLabel(this, "lblTime", alRight);
  lblTime->AutoSize = false;
  lblTime->SetWidth(70);
  lblTime->SetAlignment(taRightJustify);
  lblMessage = NewLabel(this, "lblMessage", alClient);
  lblMessage->AutoSize = false;
  for (TLabel* label : {lblMessage, lblTime}) {
    label->OnClick = [this](TObject* sender) { lblMessageClick(sender); };
    // The VCL reports a fast second click as a double click, so both events have to dismiss a
    // message or quick clicking would lose some.
    label->OnDblClick = [this](TObject* sender) { lblMessageClick(sender); };
  }

  tmrMessages = new TTimer(this);
  tmrMessages->SetEnabled(false);
  tmrMessages->SetInterval(3000);
  tmrMessages->OnTimer = [this](TObject* sender) { tmrMessagesTimer(sender); };
  tmrFlash = new TTimer(this);
  tmrFlash->SetEnabled(false);
  tmrFlash->SetInterval(300);
  tmrFlash->OnTimer = [this](TObject* sender) { tmrFlashTimer(sender); };

  FMessages = std::make_unique<app::TMessageManager>();
}

TfrmMessagePanel::~TfrmMessagePanel() {
  // The frame owns the timers, so they outlive FMessages, which is destroyed first; once stopped
  // they cannot tick into a list that is gone.
  tmrMessages->SetEnabled(false);
  tmrFlash->SetEnabled(false);
}

void TfrmMessagePanel::SetLabelColors(TColor color) {
  for (TLabel* label : {lblMessage, lblTime}) {
    label->Font.Color = color;
    label->FontChanged();
  }
}

void TfrmMessagePanel::SetMessageColor(TColor color) {
  FMessageColor = color;
  SetLabelColors(color);
}

void TfrmMessagePanel::SetPollingInterval(int milliseconds) {
  tmrMessages->SetInterval(milliseconds < kMinimumPollingInterval ? kMinimumPollingInterval : milliseconds);
}

// Multiplies the current sizes, not the design ones, so calls compound: the time label's width of
// 70 becomes 105 at 1.5, and 157 at a second 1.5.
void TfrmMessagePanel::Scale(double factor) {
  bvLeft->SetWidth(Times(bvLeft->Width(), factor));
  lblTime->SetWidth(Times(lblTime->Width(), factor));
  for (TLabel* label : {lblMessage, lblTime}) {
    label->Font.Size = Times(label->Font.Size, factor);
    label->FontChanged();
  }
  SetWidth(Times(Width(), factor));
}

void TfrmMessagePanel::StartPolling() { tmrMessages->SetEnabled(true); }

void TfrmMessagePanel::SetMessage(const std::wstring& text) {
  lblMessage->SetCaption(text);
  lblMessage->SetHint(text);
  if (OnNotice) OnNotice(text);
}

void TfrmMessagePanel::tmrMessagesTimer(TObject*) {
  // One byte more than the host may fill, so the text always ends inside the buffer.
  std::array<char, kMessageBufferSize + 1> buffer{};
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::GetOrCreateFileSetProxy();
  // Returning here leaves the timer enabled, so the next tick tries the proxy again.
  if (!proxy || !proxy->CallIsAvailable()) return;
  // No second pass starts while this one waits on the host.
  tmrMessages->SetEnabled(false);
  while (proxy->CallGetNextMessage(buffer.data()) >= 0) {
    if (buffer[0] == '\0') break;
    // Read before AddMessage, which would make the list non-empty; of three messages reaching an
    // empty list, the first is shown and two wait.
    const bool wasEmpty = FMessages->IsEmpty();
    const int id = FMessages->AddMessage();
    const std::wstring text = HostText(buffer.data(), kMessageBufferSize);
    FMessages->SetMessageText(id, text);
    // If the next call reports success but writes nothing, the zero first byte ends the loop
    // instead of adding this message again.
    buffer.fill('\0');
    if (wasEmpty && id != -1) {
      FMessages->Select(id);
      lblMessage->SetCaption(FMessages->GetMessageText(id));
      lblTime->SetCaption(FMessages->GetMessageTime(id));
      lblMessage->SetHint(text);
      lblTime->SetHint(text);
      SetLabelColors(FMessageColor);
    }
  }
  tmrFlash->SetEnabled(FMessages->GetCount() > 1);
  // Each path after the timer was disabled must reach this line, or polling stays off until
  // StartPolling.
  tmrMessages->SetEnabled(true);
}

void TfrmMessagePanel::lblMessageClick(TObject*) {
  // Taken before the removal: a count of 3 leaves two messages and keeps the flashing, a count of
  // 2 leaves one and stops it.
  const int count = FMessages->GetCount();
  if (count < 1) return;
  FMessages->RemoveSelected();
  ShowCurrent();
  tmrFlash->SetEnabled(count > 2);
  // The flashing may have stopped while the labels had the background's colour, which would leave
  // the remaining text invisible.
  if (!tmrFlash->Enabled()) SetLabelColors(FMessageColor);
}

void TfrmMessagePanel::ShowCurrent() {
  const int id = FMessages->GetSelectedId();
  if (id == -1) {
    lblMessage->SetCaption(L"");
    lblTime->SetCaption(L"");
  } else {
    lblMessage->SetCaption(FMessages->GetMessageText(id));
    lblTime->SetCaption(FMessages->GetMessageTime(id));
  }
  lblMessage->SetHint(lblMessage->Caption());
  lblTime->SetHint(lblMessage->Caption());
}

void TfrmMessagePanel::tmrFlashTimer(TObject*) {
  // Each label blinks between the message colour and the line's background.
  for (TLabel* label : {lblMessage, lblTime}) {
    label->Font.Color = label->Font.Color == FMessageColor ? Color() : FMessageColor;
    label->FontChanged();
  }
}

}  // namespace vistrel_main
