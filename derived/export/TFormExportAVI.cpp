#include "derived/export/TFormExportAVI.h"

#include <algorithm>
#include <cstring>

#include "derived/export/ExportPaths.h"
#include "platform/core/Clock.h"
#include "platform/vcl/Dialogs.h"
#include "platform/windows/Messages.h"

namespace ORN_export {

namespace msg = ORN_image::engine_msg;

namespace {

const wchar_t kFileExists[] = L"File already exists: ", kOverwrite[] = L". Overwrite?",
              kErrorSaving[] = L"Error saving file: ", kErrorCreateDir[] = L"Error creation directory: ",
              kPathTooLong[] = L"The path is too long for the engine (at most 259 bytes): ";

template <typename T>
T* Make(TWinControl* parent, int left, int top, int width, int height) {
  T* control = new T(parent);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

// ---- Shared

TFormExportAVIBase::TFormExportAVIBase(TComponent* owner, int width, int height) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetCaption(L"export to AVI");  // borderless: the title names the window for the desktop
  Position = poScreenCenter;
  SetColor(clSilver);
  SetBounds(0, 0, width, height);
  // The box texts start as the English ones, not empty: without a page that holds them a failed
  // film's box had no word of what failed, and an existing file's question was a bare path
  // with Yes and No (Yes wrote over a film the user could not know was meant).
  ErrorSavingText = kErrorSaving;
  ErrorCreateDirText = kErrorCreateDir;
  const TExportFrame frame = MakeExportFrame(this, false);
  pnlMain_ = frame.Frame;
  pnlDesk = frame.Body;
  pnlCaption = MakeBar(pnlDesk, alTop, kTitleBarHeight);
  pnlCaption->SetCursor(crSizeAll);
  Image1 = Make<TImage>(pnlCaption, 2, 1, 19, 19);
  Image1->Stretch = true;
  Image1->Transparent = true;
  StaticText1 = Make<TTntLabel>(pnlCaption, 26, 3, 200, 16);
  StaticText1->SetCaption(L"export to AVI");
  StaticText1->Font.Color = clWhite;
  StaticText1->Font.Style = fsBold;
  StaticText1->FontChanged();
  // The window has no frame: its title bar moves it.
  AttachTitleDrag(this, pnlCaption, {Image1, StaticText1});
  pnlOkCancel = MakeBar(pnlDesk, alBottom, kFooterHeight);
  edPath = new TTntEdit(this);
  edPath->SetParent(pnlDesk);
  pbAVIExport = new TGauge(this);
  pbAVIExport->SetParent(pnlDesk);
  pbAVIExport->MaxValue = 1;
  lblCancell = new TTntButton(this);
  lblCancell->SetParent(pnlOkCancel);
  lblCancell->SetCaption(L"Cancel");
  lblCancell->Cancel = true;
  WindowProc = [this](uint32_t m, platform::WParam w, platform::LParam l) { return Procedure(m, w, l); };
}

platform::LResult TFormExportAVIBase::Procedure(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (message == platform::kWmCopyData && lParam != 0) {
    // The engine's reason for the failure that it posts next (UTF-8). The failure box names it
    // (or the silent or ended engine): with the file name alone the user could not tell a full
    // disk or a vanished engine from a refused folder, and retried in vain.
    const auto* record = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
    if ((record->dwData & 0xFFFF) != msg::kAviExport || record->lpData == nullptr || !FExporting) return 0;
    const size_t size = std::min<size_t>(record->cbData, kMaxReasonBytes);
    FReason = Widen(std::string(static_cast<const char*>(record->lpData), size));
    return 1;
  }
  if (message == msg::kAviExport && FExporting) {
    OnExportProgress(int(wParam), int(int32_t(lParam)));
  }
  return 0;
}

std::wstring TFormExportAVIBase::FailureText(const std::wstring& path) const {
  return FReason.empty() ? path : path + L"\n" + FReason;
}

void TFormExportAVIBase::Written(const std::wstring& path) {
  FWritten = true;
  FWrittenPath = path;
}

bool TFormExportAVIBase::Send(const std::wstring& path, int quality, int fps) {
  msg::AviExportRequest request{};
  const std::string narrow = Narrow(path);
  if (narrow.empty() || narrow.size() > kMaxRecordPath) {
    // A cut path would write the film somewhere else.
    Application->MessageBox(kPathTooLong + path, ErrorSavingText, MB_OK | MB_ICONERROR);
    return false;
  }
  std::memcpy(request.Path, narrow.data(), narrow.size());
  FReason.clear();
  FWritten = false;
  request.Quality = quality;
  request.FramesPerSecond = fps;
  FExporting = true;
  OnRequest(request, Handle());
  return true;
}

// ---- The dialog

TFormExportAVI::TFormExportAVI(TComponent* owner) : TFormExportAVIBase(owner, 412, 265) {
  // English, not empty, for the reason the base gives.
  FileExistsText = kFileExists;
  OverwriteText = kOverwrite;
  // Positions in the body, which lies 4 pixels inside the window's white frame.
  Label6 = Make<TTntLabel>(pnlDesk, 8, 28, 200, 16);
  Label6->SetCaption(L"Path:");
  edPath->SetBounds(8, 46, 364, 22);
  edPath->SetName("edPath");
  edPath->OnChange = [this](TObject*) { edPath->SetHint(edPath->Text()); };
  sbPath = Make<TSpeedButton>(pnlDesk, 377, 47, 20, 20);
  sbPath->Flat = true;
  DrawFolderGlyph(sbPath->Glyph());
  sbPath->GlyphChanged();
  sbPath->SetHint(L"select path");
  sbPath->ShowHint = true;
  sbPath->OnClick = [this](TObject*) {
    TSaveDialog dialog(nullptr);
    dialog.Filter = L"AVI files (*.avi)|*.AVI|Any file (*.*)|*.*";
    dialog.FileName = !edPath->Text().empty() ? edPath->Text()
                      : FInitialFolder.empty() ? std::wstring(L"stack.avi")
                                               : FInitialFolder + L"/stack.avi";
    dialog.Title = SaveAsTitle;
    if (!dialog.Execute()) return;
    FFileName = dialog.FileName;
    if (Extension(FFileName).empty()) FFileName += L".avi";
    edPath->SetText(FFileName);
    edPath->SetHint(FFileName);
  };
  Label7 = Make<TTntLabel>(pnlDesk, 8, 76, 200, 16);
  Label7->SetCaption(L"Settings:");
  Panel1 = Make<TPanel>(pnlDesk, 8, 94, 388, 130);
  Panel1->SetColor(clSilver);
  lblQuality = Make<TTntLabel>(Panel1, 8, 6, 200, 16);
  trbQuality = Make<TTrackBar>(Panel1, 4, 24, 272, 28);
  trbQuality->SetMin(1);
  trbQuality->SetMax(100);
  trbQuality->SetTickStyle(tsNone);  // the "|" marks under it stand for the ticks
  trbQuality->OnChange = [this](TObject*) { trbQualityChange(); };
  pnlSetLossless = Make<TPanel>(Panel1, 284, 25, 96, 26);
  pnlSetLossless->BevelOuter = bvNone;
  pnlSetLossless->SetColor(clSilver);
  sbSetLossless = Make<TSpeedButton>(pnlSetLossless, 0, 0, 96, 26);
  sbSetLossless->SetAlign(alClient);
  sbSetLossless->Flat = true;
  sbSetLossless->SetCaption(L"lossless");
  sbSetLossless->SetHint(L"set lossless compression");
  sbSetLossless->ShowHint = true;
  sbSetLossless->GroupIndex = 1;
  sbSetLossless->AllowAllUp = true;
  sbSetLossless->OnClick = [this](TObject*) { sbSetLosslessClick(); };
  AddScaleMarks(Panel1, trbQuality, 50, TntStaticText);
  Label1 = Make<TTntLabel>(Panel1, 6, 62, 80, 16);
  Label1->SetCaption(L"low");
  Label2 = Make<TTntLabel>(Panel1, 118, 62, 80, 16);
  Label2->SetCaption(L"medium");
  Label3 = Make<TTntLabel>(Panel1, 246, 62, 40, 16);
  Label3->SetCaption(L"high");
  Label5 = Make<TTntLabel>(Panel1, 8, 98, 120, 16);
  Label5->SetCaption(L"frames per sec:");
  edFPS = Make<TTntEdit>(Panel1, 130, 96, 40, 22);
  edFPS->SetName("edFPS");
  edFPS->SetNumbersOnly(true);
  udFPS = Make<TUpDown>(Panel1, 170, 96, 16, 22);
  udFPS->Min = 1;
  udFPS->Max = 50;
  udFPS->SetPosition(25);
  udFPS->OnClick = [this](TObject*, TUDBtnType) { edFPS->SetText(std::to_wstring(udFPS->Position())); };
  edFPS->SetText(L"25");
  edFPS->OnChange = [this](TObject*) { edFPSChange(); };
  // While the engine writes, the gauge covers the quality settings: the settings area's left
  // edge and width.
  pbAVIExport->SetBounds(Panel1->Left(), Panel1->Top(), Panel1->Width(), 56);
  pbAVIExport->SetVisible(false);
  lblOk = Make<TTntButton>(pnlOkCancel, 240, 1, 75, 25);
  lblOk->SetCaption(L"Ok");
  lblOk->Default = true;
  lblOk->OnClick = [this](TObject*) { lblOk_Click(); };
  lblCancell->SetBounds(321, 1, 75, 25);
  lblCancell->OnClick = [this](TObject*) { lblCancell_Click(); };
  // The pictures folder, else the documents folder, else none: then the path field shows the
  // file name alone.
  FInitialFolder = PicturesOrDocumentsFolder();
  FFileName = L"stack.avi";
  edPath->SetText(FInitialFolder.empty() ? FFileName : FInitialFolder + L"/" + FFileName);
  edPath->SetHint(FInitialFolder + L"/" + FFileName);
  trbQuality->SetPosition(100);
  trbQualityChange();
  OnShow = [this](TObject*) {
    lblOk->SetFocus();
    edPath->SetHint(edPath->Text());
  };
}

void TFormExportAVI::Setup(const std::wstring& folder, const std::wstring& baseName) {
  // The proposed folder fills the path field; the initial folder, where a name without a
  // folder and an emptied field go, stays the one of construction.
  std::wstring proposed = folder.empty() ? FInitialFolder : folder;
  if (!proposed.empty() && proposed.back() != L'/') proposed += L'/';
  FFileName = baseName + L".avi";
  edPath->SetText(proposed + FFileName);
  edPath->SetHint(edPath->Text());
}

void TFormExportAVI::trbQualityChange() {
  lblQuality->SetCaption(QualityPrefix + L" " + std::to_wstring(trbQuality->Position()));
  sbSetLossless->SetDown(trbQuality->Position() == trbQuality->Max());
}

void TFormExportAVI::sbSetLosslessClick() {
  if (sbSetLossless->Down())
    trbQuality->SetPosition(trbQuality->Max());
  else if (trbQuality->Position() == trbQuality->Max())
    trbQuality->SetPosition(trbQuality->Max() - 1);
}

int TFormExportAVI::FramesPerSecond() const {
  try {
    return std::clamp(std::stoi(edFPS->Text()), 1, 50);
  } catch (...) {
    return udFPS->Position();
  }
}

void TFormExportAVI::edFPSChange() {
  if (FSettingFps) return;
  FSettingFps = true;
  const std::wstring text = edFPS->Text();
  udFPS->SetPosition(text.empty() ? udFPS->Position() : FramesPerSecond());
  if (text != std::to_wstring(udFPS->Position())) edFPS->SetText(std::to_wstring(udFPS->Position()));
  // An emptied field shows the rate again, selected, so the next digit typed replaces it.
  if (text.empty()) edFPS->SelectAll();
  FSettingFps = false;
}

void TFormExportAVI::SetControlsEnabled(bool enabled) {
  for (TControl* c : std::initializer_list<TControl*>{edPath, sbPath, trbQuality, sbSetLossless, edFPS, udFPS})
    c->SetEnabled(enabled);
  lblOk->SetVisible(enabled);
  pbAVIExport->SetVisible(!enabled);
  // The gauge covers the quality settings while the engine writes.
  if (!enabled) pbAVIExport->BringToFront();
  if (enabled) FExporting = false;
}

void TFormExportAVI::lblOk_Click() {
  if (!OnRequest) {
    SetModalResult(mrCancel);
    return;
  }
  // The typed path as written: a folder part, relative or full, is the film's folder; a name
  // without one (or an emptied field) goes into the initial folder.
  std::wstring name = edPath->Text();
  if (name.empty()) name = FInitialFolder + L"/stack.avi";
  if (Extension(name).empty()) name += L".avi";
  std::wstring folder = FolderPart(name);
  if (folder.empty()) folder = FInitialFolder + L"/";
  if (!MakeFolders(folder)) {
    Application->MessageBox(folder, ErrorCreateDirText, MB_OK | MB_ICONWARNING);
    return;
  }
  FFileName = folder + NamePart(name);
  edPath->SetText(FFileName);
  if (FileExists(FFileName) &&
      Application->MessageBox(FFileName + OverwriteText, FileExistsText, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    edPath->SetFocus();
    return;
  }
  SetControlsEnabled(false);
  pbAVIExport->SetProgress(0);
  if (!Send(FFileName, trbQuality->Position() * 100, FramesPerSecond())) SetControlsEnabled(true);
}

void TFormExportAVI::OnExportProgress(int total, int done) {
  if (total > 0 && pbAVIExport->MaxValue != total) pbAVIExport->MaxValue = total;
  if (done < 0) {  // a negative count: the film failed
    FExporting = false;
    // Cancel is the default answer: Enter does not start the failed film again.
    if (Application->MessageBox(FailureText(FFileName), ErrorSavingText,
                                MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2) == IDRETRY) {
      pbAVIExport->SetProgress(0);
      SetControlsEnabled(true);
      lblOk_Click();
    } else {
      SetControlsEnabled(true);
      SetModalResult(mrOk);
    }
    return;
  }
  pbAVIExport->SetProgress(done);
  if (done == total) {
    Written(FFileName);
    SetControlsEnabled(true);
    SetModalResult(mrOk);
  }
}

void TFormExportAVI::lblCancell_Click() {
  if (OnCancel) OnCancel();
  SetControlsEnabled(true);
  SetModalResult(mrCancel);
}

// ---- Without a dialog

TFormExportAVIHint::TFormExportAVIHint(TComponent* owner) : TFormExportAVIBase(owner, 457, 78) {
  pbAVIExport->SetParent(pnlCaption);
  pbAVIExport->SetBounds(pnlCaption->Width() - 222, 2, 220, 17);
  edPath->SetBounds(0, 0, pnlDesk->Width(), 22);
  edPath->SetAlign(alTop);
  edPath->SetReadOnly(true);
  pnlOkCancel->SetColor(clGray);
  lblCancell->SetBounds(pnlOkCancel->Width() - 77, 1, 75, 25);
  lblCancell->OnClick = [this](TObject*) { lblCancell_Click(); };
  // Cancel is always there: the form waits for the engine until the film ends or Cancel.
  tmrKill = new TTimer(this);
  tmrKill->SetInterval(300);
  tmrKill->SetEnabled(false);
  tmrKill->OnTimer = [this](TObject*) {
    tmrKill->SetEnabled(false);
    SetModalResult(mrOk);
  };
}

void TFormExportAVIHint::Setup(const std::wstring& folder, const std::wstring& baseName) {
  FFileName = baseName + L".avi";
  // The folder as given, a relative one too; without one the pictures folder, else the
  // documents folder, else the root of the system's disk.
  FFolder = folder;
  if (FFolder.empty()) FFolder = PicturesOrDocumentsFolder();
  if (FFolder.empty()) FFolder = L"/";
  if (FFolder.back() != L'/') FFolder += L'/';
  edPath->SetText(FFolder + FFileName);
  StartExport();
}

void TFormExportAVIHint::StartExport() {
  if (FFolder.empty() || FFileName.empty() || !OnRequest) return;
  if (!MakeFolders(FFolder)) {
    Application->MessageBox(FFolder, ErrorCreateDirText, MB_OK | MB_ICONERROR);
    return;
  }
  // An existing film is never overwritten: the name gets the time; when that exists too,
  // the next second is awaited (a bounded wait).
  std::wstring path = FFolder + FFileName;
  for (int tries = 0; FileExists(path) && tries < 40; ++tries) {
    path = StampedPath(FFolder, FFileName);
    if (FileExists(path)) platform::Sleep(50);
  }
  if (FileExists(path)) {
    Application->MessageBox(path, kFileExists, MB_OK | MB_ICONERROR);
    return;
  }
  FSentPath = path;
  Send(path, 10000, 25);
}

void TFormExportAVIHint::OnExportProgress(int total, int done) {
  if (pbAVIExport->MaxValue != total) pbAVIExport->MaxValue = total;
  if (done < 0) {  // a negative count: the film failed
    FExporting = false;
    // The path the film was sent to, stamp included: the name without its stamp is an older
    // film, which the box would have named as the failed one.
    Application->MessageBox(FailureText(FSentPath), ErrorSavingText, MB_OK | MB_ICONERROR);
    tmrKill->SetEnabled(true);
    return;
  }
  pbAVIExport->SetProgress(done);
  platform::ProcessMessages();
  if (done == total) {
    FExporting = false;
    Written(FSentPath);
    tmrKill->SetEnabled(true);
  }
}

void TFormExportAVIHint::lblCancell_Click() {
  if (OnCancel) OnCancel();
  FExporting = false;
  tmrKill->SetEnabled(true);
}

// ---- The look

void TFormExportAVIBase::ApplyLook(const TExportLook& look) {
  const double f = look.Scale > 0 ? look.Scale : 1.0;
  for (TControl* c : std::initializer_list<TControl*>{this, pnlCaption, pnlOkCancel, Image1, edPath, pbAVIExport,
                                                      lblCancell})
    ScaleControl(c, f, true, false);
  ScaleControl(StaticText1, f, false, false);  // a label: its size follows its font
  if (look.Fonts) {
    GiveFont(StaticText1, look.Fonts->Title, f, false);
    GiveFont(edPath, look.Fonts->Info, f, false);
    GiveFont(pbAVIExport, look.Fonts->Info, f, false);
    GiveFont(lblCancell, look.Fonts->Footer, f, false);
  }
  if (look.Colors) {
    pbAVIExport->BackColor = look.Colors->GetColor(L"cInfo", pbAVIExport->BackColor);
    pbAVIExport->ForeColor = look.Colors->GetColor(L"cSelected", pbAVIExport->ForeColor);
    pbAVIExport->Invalidate();
  }
  GiveColour(edPath, look.Colors, L"cInfo");
  GiveColour(pnlCaption, look.Colors, L"cTitle");
  GiveColour(pnlOkCancel, look.Colors, L"cFooter");
  GiveFrameColours({pnlMain_, pnlDesk}, look.Colors);
  if (!look.Resources) return;
  TExportPage strings(look.Resources, L"GUI_STRINGS");
  strings.Caption(L"export_avi", StaticText1);
  strings.Caption(L"cancel", lblCancell);
  strings.Text(L"error_saving_avi", ErrorSavingText, kErrorSaving);
  strings.Text(L"error_create_dir", ErrorCreateDirText, kErrorCreateDir);
  TExportPage images(look.Resources, L"GUI_IMAGES");
  images.Picture(L"export_movie", Image1->Picture(), look.Resources);
  Image1->Invalidate();
}

void TFormExportAVI::ApplyLook(const TExportLook& look) {
  TFormExportAVIBase::ApplyLook(look);
  const double f = look.Scale > 0 ? look.Scale : 1.0;
  // The frame-rate field grows with its font, so its digits keep their room.
  for (TControl* c : std::initializer_list<TControl*>{Panel1, pnlSetLossless, trbQuality, udFPS, sbPath, lblOk,
                                                      sbSetLossless, edFPS})
    ScaleControl(c, f, true, false);
  // Labels move; their size follows their font.
  for (TControl* c : std::initializer_list<TControl*>{Label6, Label7, lblQuality, Label1, Label2, Label3, Label5,
                                                      TntStaticText[0], TntStaticText[1], TntStaticText[2]})
    ScaleControl(c, f, false, false);
  if (look.Fonts) {
    GiveFont(edFPS, look.Fonts->Info, f, false);
    for (TControl* c : std::initializer_list<TControl*>{Label6, Label7, lblQuality, Label1, Label2, Label3, Label5,
                                                        sbSetLossless, sbPath, TntStaticText[0], TntStaticText[1],
                                                        TntStaticText[2]})
      GiveFont(c, look.Fonts->Default, f, false);
    GiveFont(lblOk, look.Fonts->Footer, f, false);
  }
  GiveColour(edFPS, look.Colors, L"cInfo");
  GiveColour(Panel1, look.Colors, L"cDefault");
  if (!look.Resources) return;
  TExportPage strings(look.Resources, L"GUI_STRINGS");
  strings.Caption(L"path", Label6);
  strings.Caption(L"settings", Label7);
  if (strings.Text(L"quality", QualityPrefix, L"")) trbQualityChange();
  strings.Caption(L"low", Label1);
  strings.Caption(L"medium", Label2);
  strings.Caption(L"high", Label3);
  strings.Caption(L"lossless", sbSetLossless);
  strings.Caption(L"select_path", sbPath, L"select path");
  strings.Caption(L"fps", Label5);
  strings.Caption(L"ok", lblOk);
  strings.Text(L"save_as", SaveAsTitle, L"");
  strings.Text(L"file_exists_avi", FileExistsText, kFileExists);
  strings.Text(L"overwrite_avi", OverwriteText, kOverwrite);
  TExportPage images(look.Resources, L"GUI_IMAGES");
  images.Picture(L"export", sbSetLossless->Glyph(), look.Resources);
  sbSetLossless->GlyphChanged();
}

}  // namespace ORN_export
