/*
 * Runs the text editor form modally, either on a text the caller passes or on an annotation that
 * the engine window supplies. Both entry points set up a form of their own and share RunModal,
 * which records in cancelled_ how the edit ended. With an engine, EditAt sends the resulting text
 * back as a WM_COPYDATA record once the form has closed.
 */
#include "viewer/contextmenu/TsgEditor.h"

#include <memory>
#include <vector>

#include "platform/windows/Messages.h"
#include "viewer/contextmenu/TfmEditor.h"
#include "protocol/EngineMessages.h"

using E = TsgEditor<TfmEditor, System::WideString>;

void E::Cancel() {
  if (running_ != nullptr) running_->SetModalResult(mrCancel);
}

// The form belongs to the caller and must stay alive through the call. running_ is set only around
// ShowModal, so Cancel does nothing before or after it.
System::WideString E::RunModal(TfmEditor& form) {
  if (OnDialogShown) OnDialogShown(form);
  running_ = &form;
  form.ShowModal();
  running_ = nullptr;
  const System::WideString result = form.GetText();
  cancelled_ = form.IsCancelled();
  return result;
}

System::WideString E::Edit(int32_t x, int32_t y, const System::WideString& text) {
  auto form = std::make_unique<TfmEditor>(nullptr);
  form->SetFormVisible(false);
  form->SetFormTop(y);
  form->SetFormLeft(x);
  form->SetText(text);
  return RunModal(*form);
}

System::WideString TsgAnnotationEditor::EditAt(int32_t x, int32_t y, platform::WindowHandle engine) {
  auto form = std::make_unique<TfmEditor>(nullptr);
  form->SetFormVisible(false);
  // Set before the form runs, so that it knows which window to ask and which message carries the
  // answer. With a null engine the form starts without a source.
  if (engine) form->SetSource(engine, ORN_image::engine_msg::kRequestAnnotationText, ORN_image::engine_msg::kAnnotationText);
  form->SetFormTop(y);
  form->SetFormLeft(x);
  const System::WideString result = RunModal(*form);
  // A cancel before the engine's text arrived sends nothing: the memo is still empty, and an
  // empty text would wipe the annotation the user meant to leave as it was.
  if (engine && !(cancelled_ && !form->TextReceived())) {
    std::vector<uint8_t> bytes;
    bytes.reserve(result.size() * 2);
    // Each character goes out as two bytes, low byte first: 0x0416 becomes 0x16, 0x04. The byte
    // count is therefore twice the text length, with no terminator added.
    for (wchar_t c : result) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    // The record only points into bytes; SendMessage returns after the receiver has handled it, so
    // the local buffer lives long enough.
    const platform::CopyDataStruct record{ORN_image::engine_msg::kAnnotationText, static_cast<uint32_t>(bytes.size()), bytes.data()};
    platform::SendMessage(engine, platform::kWmCopyData, 0, reinterpret_cast<platform::LParam>(&record));
  }
  return result;
}
