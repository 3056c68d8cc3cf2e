// The AVI export forms of a stack window. TFormExportAVI asks for the file, the quality and
// the frame rate, sends the request to the stack's engine through its request callback and
// shows the engine's progress (0x800A) with retry after a failure and cancel.
// TFormExportAVIHint, used with automatic export, picks the name itself (a time stamp when
// the file exists), sends at once with quality 10000 and 25 frames per second, and closes
// 300 ms after the end. Both wait for the engine until the film ends, fails or Cancel is
// pressed: Cancel stays available while the engine writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "derived/export/ExportDialogLook.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"
#include "protocol/EngineMessages.h"

namespace ORN_export {

using AviRequestCallback =
    std::function<void(const ORN_image::engine_msg::AviExportRequest& request, platform::WindowHandle form)>;

// What both forms share: the callbacks and the progress message.
class TFormExportAVIBase : public TForm {
 public:
  // A borderless window of the design size (before scaling).
  TFormExportAVIBase(TComponent* owner, int width, int height);
  AviRequestCallback OnRequest;
  std::function<void()> OnCancel;
  bool Exporting() const { return FExporting; }
  // Whether the last film was written whole, and where.
  bool FilmWritten() const { return FWritten; }
  std::wstring WrittenPath() const { return FWrittenPath; }
  // The engine's reason for the last failure (empty when it gave none).
  std::wstring FailureReason() const { return FReason; }
  static constexpr size_t kMaxReasonBytes = 1024;
  TGauge* pbAVIExport;
  TTntEdit* edPath;
  TTntButton* lblCancell;
  // The main window's look: its GUI scale (truncated) and fonts, colours, texts and picture.
  virtual void ApplyLook(const TExportLook& look);
  // The white frame (the window's edge) and the silver body inside it that holds the rest.
  TPanel *pnlMain_, *pnlDesk;
  TPanel *pnlCaption, *pnlOkCancel;
  TImage* Image1;
  TTntLabel* StaticText1;
  // The captions of the failure boxes (GUI texts with English defaults).
  std::wstring ErrorSavingText, ErrorCreateDirText;

 protected:
  // Sends the request for the path; false (after a message box) when the path does not fit.
  bool Send(const std::wstring& path, int quality, int fps);
  virtual void OnExportProgress(int total, int done) = 0;
  // The failure box's text: the path and, on a line of its own, the reason.
  std::wstring FailureText(const std::wstring& path) const;
  void Written(const std::wstring& path);
  bool FExporting = false;

 private:
  platform::LResult Procedure(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool FWritten = false;
  std::wstring FReason, FWrittenPath;
};

class TFormExportAVI : public TFormExportAVIBase {
 public:
  explicit TFormExportAVI(TComponent* owner);
  // Proposes the folder (empty: the default folder) and the base name of the film.
  virtual void Setup(const std::wstring& folder, const std::wstring& baseName);
  std::wstring FileName() const { return FFileName; }
  std::wstring InitialFolder() const { return FInitialFolder; }
  void lblOk_Click();
  void lblCancell_Click();
  void sbSetLosslessClick();
  void trbQualityChange();
  void edFPSChange();
  TTntButton* lblOk;
  TSpeedButton* sbPath;
  TControl* TntStaticText[3];
  TTrackBar* trbQuality;
  TPanel *Panel1, *pnlSetLossless;
  TSpeedButton* sbSetLossless;
  TTntLabel* lblQuality;
  TTntEdit* edFPS;
  TUpDown* udFPS;
  TTntLabel *Label6, *Label7, *Label1, *Label2, *Label3, *Label5;
  std::wstring QualityPrefix = L"quality:", FileExistsText, OverwriteText, SaveAsTitle;
  void ApplyLook(const TExportLook& look) override;

 protected:
  void OnExportProgress(int total, int done) override;

 private:
  void SetControlsEnabled(bool enabled);
  int FramesPerSecond() const;
  std::wstring FFileName = L"stack.avi", FInitialFolder;
  bool FSettingFps = false;
};

class TFormExportAVIHint : public TFormExportAVIBase {
 public:
  explicit TFormExportAVIHint(TComponent* owner);
  // Fixes the folder (empty: the default folder) and the name, and starts the export.
  virtual void Setup(const std::wstring& folder, const std::wstring& baseName);
  void lblCancell_Click();
  // The path the request named (with its time stamp when the plain name existed).
  std::wstring SentPath() const { return FSentPath; }

 protected:
  void OnExportProgress(int total, int done) override;

 private:
  void StartExport();
  std::wstring FFolder, FFileName, FSentPath;
  TTimer* tmrKill;
};

}  // namespace ORN_export
