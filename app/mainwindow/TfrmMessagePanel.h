// The message line of the main window's status bar. In session mode it polls the host's
// messages through the file-set proxy, keeps them in a message list, shows the oldest unread
// one with the time it arrived and flashes while more are waiting; a click dismisses the shown
// message and shows the next. In stand-alone mode nothing starts its polling.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/widgets/MessageList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vistrel_main {

class TfrmMessagePanel : public TFrame {
 public:
  // The host's message buffer: a zero-terminated 8-bit text in this many bytes.
  static constexpr int kMessageBufferSize = 256;
  static constexpr int kMinimumPollingInterval = 2000;

  explicit TfrmMessagePanel(TComponent* owner);
  ~TfrmMessagePanel() override;

  TLabel* lblMessage;
  TBevel* bvLeft;
  TLabel* lblTime;
  TBevel* bvRight;
  TTimer* tmrMessages;
  TTimer* tmrFlash;

  virtual void SetMessageColor(TColor color);
  // Never below two seconds.
  virtual void SetPollingInterval(int milliseconds);
  virtual void Scale(double factor);
  virtual void StartPolling();

  void tmrMessagesTimer(TObject* sender);
  void lblMessageClick(TObject* sender);
  void tmrFlashTimer(TObject* sender);

  // The one notice of the window itself the line shows (not a host message): that the images
  // of one Patient ID name different patients; shown until the next message, empty clears it.
  void SetMessage(const std::wstring& text);
  // Called with each notice SetMessage shows; for the program's reports.
  std::function<void(const std::wstring& text)> OnNotice;

  app::TMessageManager& Messages() { return *FMessages; }
  TColor MessageColor() const { return FMessageColor; }

 private:
  void ShowCurrent();
  void SetLabelColors(TColor color);

  std::unique_ptr<app::TMessageManager> FMessages;
  TColor FMessageColor = clSkyBlue;
};

}  // namespace vistrel_main
