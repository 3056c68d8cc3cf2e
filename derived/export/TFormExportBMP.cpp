/*
 * Exports the picture of an image window as a BMP or JPEG file, through a dialog or through a
 * small form that needs no input. Both forms build on TPictureWaiter: Request raises FWaiting and
 * calls OnRequestPicture, the picture comes back as a copy-data message to Procedure, and that
 * writes FTargetFile and reports through Received. FWaiting is the gate they share, and a picture
 * that arrives while it is down is dropped. The dialog settles its target before it asks;
 * THintExportBMP does so in PrepareTarget, once the picture has come, and needs Setup before it is
 * shown. For a series or a study the dialog writes no picture: it makes a job folder, puts its
 * path into the field and closes with mrOk.
 */
#include "derived/export/TFormExportBMP.h"

#include <ctime>
#include <filesystem>

#include "derived/export/ExportPaths.h"
#include "derived/export/PictureFile.h"
#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"
#include "platform/core/Clock.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/MouseHover.h"
#include "platform/windows/Messages.h"
#include "protocol/EngineMessages.h"

namespace ORN_export {

namespace msg = ORN_image::engine_msg;

namespace {

const wchar_t kFileExists[] = L"File already exists: ", kOverwrite[] = L". Overwrite?",
              kErrorSaving[] = L"Error saving file: ", kErrorCreateDir[] = L"Error creation directory: ";

// The parent is passed twice, as the owner that frees the control and as the window that shows it.
// Without a caption argument the control keeps the one it was made with.
template <typename T>
T* Make(TWinControl* parent, int left, int top, int width, int height, const wchar_t* caption = nullptr) {
  T* control = new T(parent);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  if (caption != nullptr) control->SetCaption(caption);
  return control;
}

// The title bar across the top of the body: the picture and the caption on black. The window
// has no frame: its title bar moves it.
void MakeTitleBar(TCustomForm* form, TPanel* body, TPanel*& bar, TImage*& picture, TTntLabel*& caption) {
  bar = MakeBar(body, alTop, kTitleBarHeight);
  bar->SetCursor(crSizeAll);
  picture = Make<TImage>(bar, 2, 1, 19, 19);
  picture->Stretch = true;
  picture->Transparent = true;
  caption = Make<TTntLabel>(bar, 26, 3, 370, 16, L"export to image");
  caption->Font.Color = clWhite;
  caption->Font.Style = fsBold;
  caption->FontChanged();
  // The picture and the caption cover part of the bar, so they are handed over with it; otherwise
  // a drag that starts on them would miss the bar.
  AttachTitleDrag(form, bar, {picture, caption});
}

// A sender that is null or not a control fails the cast and is left alone.
void SetTextColour(TObject* sender, TColor colour) {
  if (auto* control = dynamic_cast<TControl*>(sender)) {
    control->Font.Color = colour;
    control->FontChanged();
  }
}

}  // namespace

// Returns the path of a folder named by the local time and the suffix, or an empty string on
// failure. The stamp runs from year to second in 14 digits, so parent "out" and suffix "S" give
// "out/", the 14 digits and "_S". The parent is made first, since create_directory below adds a
// single level.
std::wstring MakeJobFolder(const std::wstring& parent, const std::wstring& suffix) {
  const std::wstring folder = EnsureFolder(parent);
  if (folder.empty()) return L"";
  const std::tm local = platform::LocalTimeNow();
  wchar_t stamp[32];
  std::wcsftime(stamp, 32, L"%Y%m%d%H%M%S", &local);
  std::wstring job = folder;
  if (job.back() != L'/') job += L'/';
  job += std::wstring(stamp) + L"_" + suffix;
  // A job of the same second finds its folder there already and goes on in it.
  std::error_code ec;
  const std::filesystem::path path(Narrow(job));
  std::filesystem::create_directory(path, ec);
  // The disk is asked instead of create_directory, whose result is false for a folder that was
  // already there. A plain file of the same name fails this test and gives the empty string.
  return std::filesystem::is_directory(path, ec) ? job : L"";
}

// ---- Waiting for the picture

TPictureWaiter::TPictureWaiter(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  Position = poScreenCenter;
  SetColor(clSilver);
  BandText = kDefaultBandText;
  ErrorSavingText = kErrorSaving;
  ErrorCreateDirText = kErrorCreateDir;
  // The qualifier is needed: inside the class the plain name means the member, which hides the
  // function of the namespace.
  BandFontFile = ORN_export::BandFontFile();
  tmrWatch = new TTimer(this);
  tmrWatch->SetInterval(500);
  tmrWatch->SetEnabled(false);
  tmrWatch->OnTimer = [this](TObject*) {
    if (!FWaiting) return;
    // IsEngineAlive may be unset, and then the time since Request decides alone. The timer looks
    // twice a second, so the end can come about half a second after the bound.
    if ((IsEngineAlive && !IsEngineAlive()) || platform::TickCount() - FAsked > kWaitBoundMs) {
      // No picture will come: the wait ends as a failed export.
      FWaiting = false;
      // Stopped before the message box, which keeps dispatching messages while it is open: a
      // running timer would go on firing behind it.
      tmrWatch->SetEnabled(false);
      Application->MessageBox(FTargetFile, ErrorSavingText, MB_OK | MB_ICONERROR);
      Received(false);
    }
  };
  WindowProc = [this](uint32_t m, platform::WParam w, platform::LParam l) { return Procedure(m, w, l); };
}

// The flag and the time are set before the callback runs, because the engine's answer can arrive
// while the callback is still on the stack. Raised afterwards, the flag would be down at that
// moment and Procedure would drop the picture.
void TPictureWaiter::Request() {
  FWaiting = true;
  FAsked = platform::TickCount();
  tmrWatch->SetEnabled(FWaitBounded);
  if (OnRequestPicture) OnRequestPicture(Handle());
}

// Returns 1 for an awaited picture, even when it could not be written, and 0 for whatever it does
// not take.
platform::LResult TPictureWaiter::Procedure(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (message != platform::kWmCopyData || lParam == 0) return 0;
  const auto* record = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
  // A picture that comes while none is awaited (never asked for, or after the wait gave up) is
  // dropped: written, it would replace the target without the question about an existing file.
  if ((record->dwData & 0xFFFF) != msg::kPicture || !FWaiting) return 0;
  // Lowered before anything that can open a message box, so a second picture arriving meanwhile is
  // dropped and does not start another write.
  FWaiting = false;
  tmrWatch->SetEnabled(false);
  // On false nothing is written and Received is not called from here: PrepareTarget has to end the
  // export itself or leave the form open.
  if (!PrepareTarget()) return 1;
  PictureReply picture;
  // The size is packed into one value, width in the low 16 bits and height in the next 16. For
  // example 0x01000200 is 512 wide and 256 high; neither side can exceed 65535.
  picture.Width = int(wParam & 0xFFFF);
  picture.Height = int((wParam >> 16) & 0xFFFF);
  // The bytes are not copied. Data of a copy-data message is valid only while the message is being
  // handled, so the file has to be written before this method returns.
  picture.Bytes = static_cast<const uint8_t*>(record->lpData);
  picture.ByteCount = record->cbData;
  std::string error;
  // The dialog's picture gets the band, in the font InfoScreen.ini names at this moment.
  const bool withBand = dynamic_cast<THintExportBMP*>(this) == nullptr;
  const BandFont font = withBand ? ReadBandFont(BandFontFile) : BandFont{};
  // Format, quality and grayscale are read now, not at the request. The dialog keeps those
  // controls disabled during the wait, so they still stand as they did when Ok was pressed.
  const bool written = WritePictureFile(picture, withBand ? &font : nullptr, BandText, WantsJpeg(), Quality(),
                                        Grayscale(), FTargetFile, error);
  FWritten = written;
  if (!written) Application->MessageBox(FTargetFile, ErrorSavingText, MB_OK | MB_ICONERROR);
  // Runs after the failure box is closed. The dialog then takes input again and stays open for
  // another try, while THintExportBMP closes after success and failure alike.
  Received(written);
  return 1;
}

// ---- The dialog

void TFormExportBMP::ApplyGuiTexts(const std::wstring& stringsPage) {
  TExportPage page(stringsPage);
  // When the page cannot be read, the English texts set by the constructors stay.
  if (!page.Read()) return;
  page.Caption(L"image_set", lblImageSet, lblImageSet->Caption());
  page.Caption(L"single_image", rbSingleImage, rbSingleImage->Caption());
  page.Caption(L"series_images", rbSeriesImages, rbSeriesImages->Caption());
  page.Caption(L"study_images", rbStudyImages, rbStudyImages->Caption());
  page.Caption(L"export_bmp", stTitle);
  page.Caption(L"path", lblPath);
  page.Caption(L"settings", Label1);
  // The quality label is put together from the prefix and the slider's position. The slider has
  // not moved, so its handler is called by hand to show the new prefix.
  if (page.Text(L"quality", QualityPrefix, L"")) trbJPGQuality->OnChange(nullptr);
  page.Caption(L"low", lblPure);
  page.Caption(L"medium", lblMedium);
  page.Caption(L"high", Label2);
  page.Caption(L"lossless", sbSetBest);
  page.Caption(L"tobmp", rbToBMP);
  page.Caption(L"select_path", sbFilePath, L"select path");
  page.Caption(L"tojpg", rbToJPG);
  page.Caption(L"ok", lblButtonOk);
  page.Caption(L"grayscale", cbGrayscale);
  page.Caption(L"cancel", lblButtonCancel);
  page.Text(L"save_as", SaveAsTitle, L"");
  page.Text(L"file_exists_bmp", FileExistsText, kFileExists);
  page.Text(L"overwrite_bmp", OverwriteText, kOverwrite);
  page.Text(L"error_saving_bmp", ErrorSavingText, kErrorSaving);
  page.Text(L"error_create_dir", ErrorCreateDirText, kErrorCreateDir);
  page.Text(L"title_not_for_diagnose", BandText, kDefaultBandText);
}

// The series and study choices depend on this program lying in the program folder. The constructor
// asks once, so an open dialog does not notice a program that is added later.
bool TFormExportBMP::ExportProgramPresent() { return FileExists(Widen(platform::ProgramFolder() + "Snapsheaf.exe")); }

TFormExportBMP::TFormExportBMP(TComponent* owner, const std::wstring& suffix) : TPictureWaiter(owner) {
  SetBounds(0, 0, 417, 405);
  SetCaption(L"export to image");  // borderless: the title names the window for the desktop
  FJobSuffix = suffix;
  FileExistsText = kFileExists;
  OverwriteText = kOverwrite;
  const TExportFrame frame = MakeExportFrame(this, true);
  pnlBorder = frame.Frame;
  pnlMain = frame.Body;
  // Positions in the body, which lies 4 pixels inside the window's white frame.
  MakeTitleBar(this, pnlMain, pnlTitle, imgTitle, stTitle);
  lblImageSet = Make<TTntLabel>(pnlMain, 10, 30, 200, 16, L"image set:");
  // The scope and the format buttons sit on panels of their own: radio buttons of one parent
  // release each other.
  pnlImageSet = Make<TPanel>(pnlMain, 8, 48, 391, 76);
  pnlImageSet->SetColor(clSilver);
  rbSingleImage = Make<TTntRadioButton>(pnlImageSet, 8, 4, 200, 22, L"Single Image");
  rbSeriesImages = Make<TTntRadioButton>(pnlImageSet, 8, 27, 200, 22, L"Series Images");
  rbStudyImages = Make<TTntRadioButton>(pnlImageSet, 8, 50, 200, 22, L"Study Images");
  // Checked before the handlers are attached: ScopeClicked works on edFilePath, which does not
  // exist yet.
  rbSingleImage->SetChecked(true);
  for (TTntRadioButton* b : {rbSingleImage, rbSeriesImages, rbStudyImages}) b->OnClick = [this](TObject*) { ScopeClicked(); };
  lblPath = Make<TTntLabel>(pnlMain, 10, 132, 200, 16, L"path:");
  edFilePath = Make<TTntEdit>(pnlMain, 10, 150, 364, 22);
  edFilePath->SetName("edFilePath");
  edFilePath->OnChange = [this](TObject*) { edFilePath->SetHint(edFilePath->Text()); };
  // A typed blank is dropped: blanks come only with a chosen or pasted path.
  edFilePath->OnKeyDown = [](TObject*, uint16_t& key, TShiftState) {
    if (key == ' ') key = 0;
  };
  sbFilePath = Make<TSpeedButton>(pnlMain, 379, 151, 20, 20);
  sbFilePath->Flat = true;
  DrawFolderGlyph(sbFilePath->Glyph());
  sbFilePath->GlyphChanged();
  sbFilePath->SetHint(L"select path");
  sbFilePath->ShowHint = true;
  sbFilePath->OnClick = [this](TObject*) {
    // FSingleImageMode decides what the field holds, a file path or a folder, and so which of the
    // two dialogs opens.
    if (FSingleImageMode) {
      TSaveDialog dialog(nullptr);
      dialog.Filter = IsJpeg() ? L"JPEG files (*.jpg)|*.JPG" : L"BMP files (*.bmp)|*.BMP";
      // The proposal: the field's folder and name, or "image.jpg" ("image.bmp") in the
      // initial folder when the field is empty.
      std::wstring name = IsJpeg() ? L"image.jpg" : L"image.bmp";
      std::wstring folder = FInitialFolder;
      if (!folder.empty() && folder.back() != L'/') folder += L'/';
      dialog.InitialDir = folder;
      const std::wstring text = edFilePath->Text();
      if (!text.empty()) {
        name = NamePart(text);
        folder = FolderPart(text);
        // With a bare name in the field, such as "scan.jpg", the folder part is empty. The dialog
        // then starts in the initial folder and proposes the name alone.
        if (!folder.empty()) dialog.InitialDir = folder;
      }
      dialog.FileName = folder + name;
      dialog.Title = SaveAsTitle;
      if (!dialog.Execute()) return;
      FTargetFile = dialog.FileName;
      // A chosen name ending in .bmp or .jpg switches the format to match. A name without an
      // extension gets that of the current format, and one with another extension is kept as
      // typed.
      const std::wstring ext = Extension(FTargetFile);
      if (ext == L".bmp") rbToBMP->SetChecked(true);
      if (ext == L".jpg") rbToJPG->SetChecked(true);
      if (ext.empty()) FTargetFile += IsJpeg() ? L".jpg" : L".bmp";
      // Written last, because switching the format above can run FormatClicked, which rewrites the
      // field from its old text.
      edFilePath->SetText(FTargetFile);
    } else {
      // The folder dialog opens centred over this dialog, at the nearest folder that exists.
      std::wstring folder = FindExistingFolder(edFilePath->Text());
      if (folder.empty()) folder = FindExistingFolder(FInitialFolder);
      // The variable is both the starting folder and the answer, so the field changes only when
      // the dialog is accepted with a different folder.
      if (SelectDirectoryOver(L"", L"", folder, Left(), Top(), Width(), Height()) && folder != edFilePath->Text())
        edFilePath->SetText(folder);
    }
  };
  Label1 = Make<TTntLabel>(pnlMain, 10, 182, 200, 16, L"settings:");
  pnlSettings = Make<TPanel>(pnlMain, 8, 200, 391, 156);
  pnlSettings->SetColor(clSilver);
  rbToBMP = Make<TTntRadioButton>(pnlSettings, 8, 6, 100, 22, L"to BMP");
  rbToJPG = Make<TTntRadioButton>(pnlSettings, 8, 30, 100, 22, L"to JPG");
  // Checked before the handlers are attached: FormatClicked reaches for the slider, the "best"
  // button and the grayscale box, which are created further down.
  rbToJPG->SetChecked(true);
  for (TTntRadioButton* b : {rbToBMP, rbToJPG}) b->OnClick = [this](TObject*) { FormatClicked(); };
  cbGrayscale = Make<TTntCheckBox>(pnlSettings, 130, 30, 120, 22, L"grayscale");
  lblJPGQuality = Make<TTntLabel>(pnlSettings, 8, 62, 200, 16);
  trbJPGQuality = Make<TTrackBar>(pnlSettings, 4, 80, 276, 28);
  trbJPGQuality->SetMin(1);
  trbJPGQuality->SetMax(100);
  trbJPGQuality->SetTickStyle(tsNone);  // the "|" marks under it stand for the ticks
  // Keeps the label and the "best" button in step with the slider, whichever way it was moved: the
  // button is down exactly at the maximum.
  trbJPGQuality->OnChange = [this](TObject*) {
    lblJPGQuality->SetCaption(QualityPrefix + L" " + std::to_wstring(trbJPGQuality->Position()));
    sbSetBest->SetDown(trbJPGQuality->Position() == trbJPGQuality->Max());
  };
  AddScaleMarks(pnlSettings, trbJPGQuality, 106, TntStaticText);
  lblPure = Make<TTntLabel>(pnlSettings, 6, 118, 80, 16, L"low");
  lblMedium = Make<TTntLabel>(pnlSettings, 118, 118, 80, 16, L"medium");
  Label2 = Make<TTntLabel>(pnlSettings, 246, 118, 40, 16, L"high");
  pnlSetBest = Make<TPanel>(pnlSettings, 288, 81, 95, 26);
  pnlSetBest->BevelOuter = bvNone;
  pnlSetBest->SetColor(clSilver);
  sbSetBest = Make<TSpeedButton>(pnlSetBest, 0, 0, 95, 26, L"best");
  sbSetBest->SetAlign(alClient);
  sbSetBest->Flat = true;
  sbSetBest->SetHint(L"set lossless compression");
  sbSetBest->ShowHint = true;
  // A speed button stays pressed only as part of a group, and a group of one can be released again
  // only with AllowAllUp.
  sbSetBest->GroupIndex = 1;
  sbSetBest->AllowAllUp = true;
  // Pressed at 60, the button moves the slider to 100. Released at 100, it moves it to 99, since
  // at 100 the slider's handler would show the button as down. A slider already below 100 stays
  // where it is.
  sbSetBest->OnClick = [this](TObject*) {
    if (sbSetBest->Down())
      trbJPGQuality->SetPosition(100);
    else if (trbJPGQuality->Position() == 100)
      trbJPGQuality->SetPosition(99);
  };
  trbJPGQuality->SetPosition(100);
  // Called by hand so that the label, made without a caption, has its text from the start, even if
  // setting the position reports no change.
  trbJPGQuality->OnChange(nullptr);
  Panel1 = MakeBar(pnlMain, alBottom, kFooterHeight);
  lblButtonOk = Make<TTntButton>(Panel1, 245, 1, 75, 25, L"Ok");
  lblButtonOk->Default = true;
  lblButtonOk->OnClick = [this](TObject*) { lblButtonOk_Click(); };
  lblButtonCancel = Make<TTntButton>(Panel1, 326, 1, 75, 25, L"Cancel");
  lblButtonCancel->Cancel = true;
  lblButtonCancel->OnClick = [this](TObject*) { lblButtonCancel_Click(); };
  lblButtonOk_ = Make<TTntLabel>(Panel1, 245, 6, 75, 16, L"Ok");
  lblButtonCancel_ = Make<TTntLabel>(Panel1, 326, 6, 75, 16, L"Cancel");
  lblButtonOk_->OnClick = [this](TObject*) { lblButtonOk_Click(); };
  lblButtonCancel_->OnClick = [this](TObject*) { lblButtonCancel_Click(); };
  for (TTntLabel* twin : {lblButtonOk_, lblButtonCancel_}) {
    twin->Font.Color = clSilver;
    twin->FontChanged();
    twin->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      lblButtonOkCancelMouseDown(s, b, sh, x, y);
    };
    twin->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      lblButtonOkCancelMouseUp(s, b, sh, x, y);
    };
    SetMouseHoverEvents(
        twin, [this](TObject* s) { lblButtonOkCancelMouseEnter(s); },
        [this](TObject* s) { lblButtonOkCancelMouseLeave(s); });
    twin->SetVisible(false);
    twin->SetEnabled(false);
  }
  FInitialFolder = DefaultExportFolder();
  FTargetFile = FullExportPath(L"image.jpg", FInitialFolder);
  // Without a usable full path the bare name is proposed. Its extension agrees with the JPG button
  // checked above.
  if (FTargetFile.empty()) FTargetFile = L"image.jpg";
  edFilePath->SetText(FTargetFile);
  const bool program = ExportProgramPresent();
  rbSeriesImages->SetEnabled(program);
  rbStudyImages->SetEnabled(program);
  // The focus waits for OnShow because a window that is not yet visible cannot take it.
  OnShow = [this](TObject*) { lblButtonOk->SetFocus(); };
}

void TFormExportBMP::ApplyLook(const TExportLook& look) {
  // A scale of zero or less counts as 1.
  const double f = look.Scale > 0 ? look.Scale : 1.0;
  // The radio and check buttons grow too: they do not fit their text to a larger font.
  for (TControl* c : std::initializer_list<TControl*>{this, pnlTitle, Panel1, imgTitle, pnlSettings, pnlSetBest,
                                                      pnlImageSet, trbJPGQuality, edFilePath, sbFilePath, lblButtonOk,
                                                      lblButtonCancel, rbSingleImage, rbSeriesImages, rbStudyImages,
                                                      rbToBMP, rbToJPG, cbGrayscale, sbSetBest})
    ScaleControl(c, f, true, true);
  // Labels move; their size follows their font.
  for (TControl* c : std::initializer_list<TControl*>{stTitle, lblImageSet, lblPath, lblJPGQuality, Label1, lblPure,
                                                      lblMedium, Label2, TntStaticText[0], TntStaticText[1],
                                                      TntStaticText[2]})
    ScaleControl(c, f, false, true);
  // Fonts and resources are optional: without them the controls keep the fonts, texts and pictures
  // they have.
  if (look.Fonts) {
    GiveFont(stTitle, look.Fonts->Title, f, true);
    for (TControl* c : std::initializer_list<TControl*>{lblImageSet, rbSingleImage, rbSeriesImages, rbStudyImages,
                                                        lblPath, lblJPGQuality, Label1, rbToBMP, rbToJPG, cbGrayscale,
                                                        sbSetBest, lblPure, lblMedium, Label2, sbFilePath,
                                                        TntStaticText[0], TntStaticText[1], TntStaticText[2]})
      GiveFont(c, look.Fonts->Default, f, true);
    GiveFont(edFilePath, look.Fonts->Info, f, true);
    GiveFont(lblButtonOk, look.Fonts->Footer, f, true);
    GiveFont(lblButtonCancel, look.Fonts->Footer, f, true);
  }
  GiveColour(pnlTitle, look.Colors, L"cTitle");
  GiveColour(Panel1, look.Colors, L"cFooter");
  GiveFrameColours({pnlBorder, pnlMain}, look.Colors);
  for (TControl* c : std::initializer_list<TControl*>{pnlSettings, pnlImageSet}) GiveColour(c, look.Colors, L"cDefault");
  GiveColour(edFilePath, look.Colors, L"cInfo");
  if (look.Resources) {
    ApplyGuiTexts(look.Resources->GetText(L"GUI_STRINGS"));
    TExportPage images(look.Resources, L"GUI_IMAGES");
    images.Picture(L"export_bmp", imgTitle->Picture(), look.Resources);
    // The picture was replaced inside the control, so the control has to be told to draw itself
    // again; GlyphChanged does the same for the button below.
    imgTitle->Invalidate();
    images.Picture(L"export", sbSetBest->Glyph(), look.Resources);
    sbSetBest->GlyphChanged();
  }
}

// Takes the base name without an extension and adds that of the checked format. With "/out" and
// "scan" and JPG checked the field shows "/out/scan.jpg", while FTargetFile holds just "scan.jpg"
// until a path is chosen or confirmed.
void TFormExportBMP::Setup(const std::wstring& folder, const std::wstring& baseName) {
  std::wstring proposed = folder.empty() ? FInitialFolder : folder;
  if (!proposed.empty() && proposed.back() != L'/') proposed += L'/';
  FTargetFile = baseName + (IsJpeg() ? L".jpg" : L".bmp");
  edFilePath->SetText(proposed + FTargetFile);
}

int TFormExportBMP::GetExportScope() const {
  return rbSingleImage->Checked() ? 0 : rbSeriesImages->Checked() ? 1 : 2;
}

// After Ok on a series or a study this is the job folder, because lblButtonOk_Click has put it
// into the field.
std::string TFormExportBMP::GetFilePath() const { return Narrow(edFilePath->Text()); }

// Turns the field from a file path into a folder and back. "/out/scan.jpg" becomes "/out" for a
// series, and returning to the single image appends the name kept in FTargetFile. FSingleImageMode
// remembers which form the field has, so moving between series and study, or clicking the checked
// button again, does not cut or append twice.
void TFormExportBMP::ScopeClicked() {
  const std::wstring text = edFilePath->Text();
  if (rbSingleImage->Checked() && !FSingleImageMode) {
    edFilePath->SetText(text + L"/" + NamePart(FTargetFile));
    FSingleImageMode = true;
  } else if (!rbSingleImage->Checked() && FSingleImageMode) {
    std::wstring folder = FolderPart(text);
    // Drops the closing slash but keeps a lone "/", which is the root folder; an empty folder
    // stays empty.
    if (folder.size() > 1) folder.pop_back();
    edFilePath->SetText(folder);
    FSingleImageMode = false;
  }
}

void TFormExportBMP::FormatClicked() {
  const bool jpeg = rbToJPG->Checked();
  for (TControl* c : std::initializer_list<TControl*>{trbJPGQuality, sbSetBest, cbGrayscale}) c->SetEnabled(jpeg);
  const std::wstring text = edFilePath->Text();
  if (FSingleImageMode && !text.empty()) {
    // The extension counts its dot: "/out/scan.bmp" loses 4 of its 13 characters and becomes
    // "/out/scan.jpg". A path without one loses nothing and gains the new extension.
    const std::wstring ext = Extension(text);
    edFilePath->SetText(text.substr(0, text.size() - ext.size()) + (jpeg ? L".jpg" : L".bmp"));
  }
}

// Cancel is in the list too, so during the wait the dialog relies on Received to give its controls
// back, either when the picture has been handled or when tmrWatch gives up.
void TFormExportBMP::SetControlsEnabled(bool enabled) {
  for (TControl* c : std::initializer_list<TControl*>{edFilePath, trbJPGQuality, sbSetBest, sbFilePath, lblButtonOk,
                                                       lblButtonCancel, cbGrayscale, rbToJPG, rbToBMP})
    c->SetEnabled(enabled);
}

// For a series or a study this ends the dialog once the job folder exists. For a single image it
// only starts the export, and mrOk follows from Received when the file has been written.
void TFormExportBMP::lblButtonOk_Click() {
  if (!FSingleImageMode) {
    // The typed folder as it stands (a relative one below the current folder), made level by
    // level; the job folder inside it.
    const std::wstring job = MakeJobFolder(edFilePath->Text(), FJobSuffix);
    if (job.empty()) {
      Application->MessageBox(edFilePath->Text(), ErrorCreateDirText, MB_OK | MB_ICONERROR);
      edFilePath->SetFocus();
      return;
    }
    edFilePath->SetText(job);
    SetModalResult(mrOk);
    return;
  }
  // With no callback nobody would send a picture, so the dialog closes as cancelled instead of
  // waiting.
  if (!OnRequestPicture) {
    SetModalResult(mrCancel);
    return;
  }
  // The question about an existing file is settled here, before the request, since Procedure
  // writes to FTargetFile without asking. On false the dialog stays open for a correction.
  if (!ConfirmExportTarget(edFilePath, IsJpeg() ? L"image.jpg" : L"image.bmp", IsJpeg() ? L".jpg" : L".bmp",
                           FInitialFolder, {ErrorCreateDirText, FileExistsText, OverwriteText}, FTargetFile))
    return;
  // Has to come before Request: if the picture arrives during that call, Received has already
  // enabled the controls again, and disabling them afterwards would leave the dialog locked.
  SetControlsEnabled(false);
  Request();
}

void TFormExportBMP::lblButtonCancel_Click() { SetModalResult(mrCancel); }

// The text colour shows the state: silver at rest, white under the pointer, grey while the left
// button is held.
void TFormExportBMP::lblButtonOkCancelMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft) SetTextColour(sender, clGray);
}

void TFormExportBMP::lblButtonOkCancelMouseUp(TObject* sender, TMouseButton button, TShiftState, int, int) {
  // A pointer that left while the button was down has made the text silver: it stays so.
  auto* label = dynamic_cast<TControl*>(sender);
  if (button == mbLeft && label && label->Font.Color != clSilver) SetTextColour(sender, clWhite);
}

void TFormExportBMP::lblButtonOkCancelMouseEnter(TObject* sender) { SetTextColour(sender, clWhite); }

void TFormExportBMP::lblButtonOkCancelMouseLeave(TObject* sender) { SetTextColour(sender, clSilver); }

void TFormExportBMP::Received(bool written) {
  SetControlsEnabled(true);
  if (written) SetModalResult(mrOk);
}

// ---- Without a dialog

THintExportBMP::THintExportBMP(TComponent* owner) : TPictureWaiter(owner) {
  SetBounds(0, 0, 406, 79);
  SetCaption(L"export to image");
  const TExportFrame frame = MakeExportFrame(this, true);
  pnlBorder = frame.Frame;
  pnlMain = frame.Body;
  MakeTitleBar(this, pnlMain, pnlTitle, imgTitle, stTitle);
  // Cancel is always there: the form waits for the picture until it comes or Cancel is pressed.
  FWaitBounded = false;
  // The path under the title and the footer under it fill the body.
  edFilePath = Make<TTntEdit>(pnlMain, 0, kTitleBarHeight, pnlMain->Width(),
                                pnlMain->Height() - kTitleBarHeight - kFooterHeight);
  edFilePath->SetAlign(alTop);
  edFilePath->SetReadOnly(true);
  Panel1 = MakeBar(pnlMain, alBottom, kFooterHeight);
  // 77 is the button's width of 75 and a margin of 2, the same margin ApplyLook keeps.
  Button1 = Make<TTntButton>(Panel1, Panel1->Width() - 77, 1, 75, 25, L"Cancel");
  auto* cancel = Button1;
  cancel->Cancel = true;
  auto* kill = new TTimer(this);
  kill->SetInterval(300);
  kill->SetEnabled(false);
  kill->OnTimer = [this, kill](TObject*) {
    kill->SetEnabled(false);
    // The result is mrOk after a failure or a cancel as well, so it does not say whether a file
    // was written; FWritten records that for a picture that reached the writer.
    SetModalResult(mrOk);
  };
  // Lowering the flag makes Procedure drop a picture that arrives before the timer closes the
  // form.
  cancel->OnClick = [this, kill](TObject*) {
    FWaiting = false;
    kill->SetEnabled(true);
  };
  // The request goes out when the form is shown, so Setup has to come first; without a folder and
  // a name nothing is asked for.
  OnShow = [this](TObject*) {
    if (!FFolder.empty() && !FFileName.empty()) Request();
  };
  tmrKillClose = kill;
}

void THintExportBMP::Setup(const std::wstring& folder, const std::wstring& baseName) {
  FFileName = baseName + L".jpg";
  // The configured folder as it stands, a relative one too; none: the default folder.
  FFolder = folder.empty() ? DefaultExportFolder() : folder;
  if (!FFolder.empty() && FFolder.back() != L'/') FFolder += L'/';
  edFilePath->SetText(FFolder + FFileName);
}

// Settles the name when the picture arrives, so a file that appeared during the wait is noticed.
// False tells Procedure to write nothing.
bool THintExportBMP::PrepareTarget() {
  // A folder that cannot be made: the form stays until Cancel.
  if (!MakeFolders(FFolder)) {
    Application->MessageBox(FFolder, ErrorCreateDirText, MB_OK | MB_ICONERROR);
    return false;
  }
  // An older file is never overwritten: the name gets the time, and a name taken in this
  // second is tried again, yielding between looks, until the next second frees one. The search
  // ends within a generous bound all the same: names taken for every second ahead (or a clock
  // that does not move on) would hang the program here.
  std::wstring path = FFolder + FFileName;
  const uint32_t start = platform::TickCount();
  // The unsigned 32-bit difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
  // 0x10 it gives 32.
  while (FileExists(path) && uint32_t(platform::TickCount() - start) < kFreeNameSearchMs) {
    // Built from the plain name on each round, so time stamps do not pile up in it.
    path = StampedPath(FFolder, FFileName);
    if (FileExists(path)) platform::Sleep(0);
  }
  FTargetFile = path;
  // A name still taken here means the time ran out. Procedure does not call Received after a
  // false, so it is called below to start the closing timer.
  if (!FileExists(path)) return true;
  Application->MessageBox(path, ErrorSavingText, MB_OK | MB_ICONERROR);
  Received(false);
  return false;
}

// Success and failure end alike: the form stays for the timer's 300 ms and then closes.
void THintExportBMP::Received(bool) { tmrKillClose->SetEnabled(true); }

void THintExportBMP::ApplyLook(const TExportLook& look) {
  const double f = look.Scale > 0 ? look.Scale : 1.0;
  for (TControl* c : std::initializer_list<TControl*>{this, pnlTitle, Panel1, imgTitle, edFilePath, stTitle})
    ScaleControl(c, f, c != stTitle, true);
  // The button keeps its size; it stays at the footer's right.
  Button1->SetBounds(Panel1->Width() - Button1->Width() - 2, (Panel1->Height() - Button1->Height()) / 2,
                     Button1->Width(), Button1->Height());
  // The title was moved but not resized above, so it is given the rest of the bar's scaled width.
  stTitle->SetWidth(pnlTitle->Width() - stTitle->Left());
  if (look.Fonts) {
    GiveFont(stTitle, look.Fonts->Title, f, true);
    GiveFont(edFilePath, look.Fonts->Info, f, true);
  }
  GiveColour(pnlTitle, look.Colors, L"cTitle");
  GiveColour(Panel1, look.Colors, L"cFooter");
  GiveFrameColours({pnlBorder, pnlMain}, look.Colors);
  GiveColour(edFilePath, look.Colors, L"cInfo");
  if (!look.Resources) return;
  TExportPage strings(look.Resources, L"GUI_STRINGS");
  strings.Caption(L"export_bmp", stTitle);
  strings.Text(L"error_saving_bmp", ErrorSavingText, kErrorSaving);
  strings.Text(L"error_create_dir", ErrorCreateDirText, kErrorCreateDir);
  TExportPage images(look.Resources, L"GUI_IMAGES");
  images.Picture(L"export_bmp", imgTitle->Picture(), look.Resources);
  imgTitle->Invalidate();
}

}  // namespace ORN_export
