// The picture export forms of a stack window. TFormExportBMP offers the single image shown,
// the images of its series or of its study, BMP or JPEG (quality, grey), and the target
// path; for a single image it asks the engine for the picture (0x8009) and writes it with the
// warning band on top; for a series or study it makes a new job folder and closes, and the
// stack window hands the job to the export program. THintExportBMP, used with automatic
// export, writes the picture without asking. The dialog gives up waiting for the picture when
// the engine's window is gone or no picture came for kWaitBoundMs (its Cancel is disabled while
// it waits); the automatic form waits until the picture comes or Cancel is pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "derived/export/ExportDialogLook.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace ORN_export {

// Waits for the picture of the engine and writes it: what both forms share.
class TPictureWaiter : public TForm {
 public:
  explicit TPictureWaiter(TComponent* owner);
  // Called with the form's window when it wants the picture.
  std::function<void(platform::WindowHandle form)> OnRequestPicture;
  std::function<bool()> IsEngineAlive;
  static constexpr uint32_t kWaitBoundMs = 30000;
  std::wstring BandText;
  // The captions of the failure boxes (GUI texts with English defaults).
  std::wstring ErrorSavingText, ErrorCreateDirText;
  // The settings file of the band's font (InfoScreen.ini beside the program).
  std::string BandFontFile;
  bool Waiting() const { return FWaiting; }
  // Whether the picture was written (to TargetFile).
  bool Written() const { return FWritten; }
  std::wstring TargetFile() const { return FTargetFile; }

 protected:
  void Request();
  // The target's format; the picture's outcome (true when written, else after the error box).
  virtual bool WantsJpeg() const = 0;
  virtual int Quality() const = 0;
  virtual bool Grayscale() const = 0;
  virtual void Received(bool written) = 0;
  // Called with the picture, before it is written: false when there is no target (the form
  // has said why); the picture is then dropped.
  virtual bool PrepareTarget() { return true; }
  std::wstring FTargetFile;
  bool FWaiting = false;
  bool FWritten = false;
  // Whether the wait ends by itself (engine gone, or nothing for kWaitBoundMs).
  bool FWaitBounded = true;

 private:
  platform::LResult Procedure(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  TTimer* tmrWatch;
  uint32_t FAsked = 0;
};

class TFormExportBMP : public TPictureWaiter {
 public:
  TFormExportBMP(TComponent* owner, const std::wstring& suffix);
  virtual void Setup(const std::wstring& folder, const std::wstring& baseName);
  int GetExportScope() const;
  std::string GetFilePath() const;
  bool IsJpeg() const { return rbToJPG->Checked(); }
  bool IsColor() const { return !cbGrayscale->Checked(); }
  int GetQuality() const { return IsJpeg() ? trbJPGQuality->Position() : 100; }
  // Whether the export program is beside the executable (series and study can be chosen).
  static bool ExportProgramPresent();
  // The texts of the GUI_STRINGS page: captions, the quality prefix, the save dialog's title,
  // the message captions and the band's text (a key without a value gives its default, a
  // page without the key leaves the text as it is).
  void ApplyGuiTexts(const std::wstring& stringsPage);
  // The main window's look: its GUI scale and fonts, colours, texts and pictures.
  void ApplyLook(const TExportLook& look);

  // The white frame (the window's edge) and the silver body inside it that holds the rest.
  TPanel *pnlBorder, *pnlMain;
  TPanel *pnlTitle, *pnlImageSet, *pnlSettings, *pnlSetBest, *Panel1;
  TImage* imgTitle;
  TTntLabel *stTitle, *lblImageSet, *lblPath, *Label1, *lblPure, *lblMedium, *Label2;
  std::wstring QualityPrefix = L"quality:", FileExistsText, OverwriteText, SaveAsTitle;

  void lblButtonOk_Click();
  void lblButtonCancel_Click();
  // The label twins' hover colours: white under the pointer, silver away from it, grey while
  // the left button is down on it.
  void lblButtonOkCancelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void lblButtonOkCancelMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void lblButtonOkCancelMouseEnter(TObject* sender);
  void lblButtonOkCancelMouseLeave(TObject* sender);
  TTntRadioButton *rbSingleImage, *rbSeriesImages, *rbStudyImages, *rbToBMP, *rbToJPG;
  TTntCheckBox* cbGrayscale;
  TTrackBar* trbJPGQuality;
  TSpeedButton* sbSetBest;
  TTntLabel* lblJPGQuality;
  TTntEdit* edFilePath;
  TTntButton *lblButtonOk, *lblButtonCancel;
  // Label twins of OK and Cancel on the footer, hidden and disabled: the buttons serve.
  TTntLabel *lblButtonOk_, *lblButtonCancel_;
  TSpeedButton* sbFilePath;
  TControl* TntStaticText[3];

 protected:
  bool WantsJpeg() const override { return IsJpeg(); }
  int Quality() const override { return trbJPGQuality->Position(); }
  bool Grayscale() const override { return cbGrayscale->Checked(); }
  void Received(bool written) override;

 private:
  void ScopeClicked();
  void FormatClicked();
  void SetControlsEnabled(bool enabled);
  std::wstring FJobSuffix, FInitialFolder;
  bool FSingleImageMode = true;
};

class THintExportBMP : public TPictureWaiter {
 public:
  // The longest search for a free time-stamped name.
  static constexpr uint32_t kFreeNameSearchMs = 10000;

  explicit THintExportBMP(TComponent* owner);
  // Fixes the folder (the given one as it stands, else the default one) and the name + ".jpg", and asks for
  // the picture as soon as the form shows; the folder is made and a free name chosen (a time
  // stamp when the name exists) when the picture arrives.
  virtual void Setup(const std::wstring& folder, const std::wstring& baseName);
  // The main window's look: its GUI scale and fonts, colours, texts and picture.
  void ApplyLook(const TExportLook& look);
  TPanel *pnlBorder, *pnlMain, *pnlTitle, *Panel1;
  TImage* imgTitle;
  TTntLabel* stTitle;
  TTntEdit* edFilePath;
  TTntButton* Button1;

 protected:
  bool WantsJpeg() const override { return true; }
  int Quality() const override { return 100; }
  bool Grayscale() const override { return false; }
  void Received(bool written) override;
  bool PrepareTarget() override;

 private:
  TTimer* tmrKillClose = nullptr;
  std::wstring FFolder, FFileName;
};

// A new folder for a series or study job under the chosen folder (made level by level when
// missing): the local time as yyyymmddhhnnss, "_" and the suffix; a job of the same second finds
// it there and goes on in it. Empty when it cannot be made.
std::wstring MakeJobFolder(const std::wstring& parent, const std::wstring& suffix);

}  // namespace ORN_export
