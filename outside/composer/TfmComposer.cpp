#include "outside/composer/TfmComposer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "outside/printmanager/PageComposer.h"
#include "platform/com/Library.h"
#include "platform/core/LastError.h"
#include "platform/files/FileOperations.h"
#include "platform/process/Process.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "platform/windows/Application.h"

namespace fs = std::filesystem;

namespace outside_print {

namespace {

// The corner notes' font size in points, on screen and on paper.
constexpr int kNoteSize = 8;
// The least height in pixels of a note drawn into a picture for printing, for legible glyphs.
constexpr double kLegibleNoteHeight = 16;

// A note cut with an ellipsis to fit `room` pixels.
std::wstring FitText(TCanvas& canvas, std::wstring text, int room) {
  if (canvas.TextWidth(text) <= room) return text;
  while (!text.empty() && canvas.TextWidth(text + L"\u2026") > room) text.pop_back();
  return text.empty() ? text : text + L"\u2026";
}

// The corner notes of a picture. A left and a right note on one line (counted from the top
// for the upper corners, from the bottom for the lower ones) share the picture's width: when
// both do not fit, the shorter keeps its length if it can and the longer is cut, so that in
// small cells they do not run into each other. The spacing grows with the font (3, 6 and 2
// pixels at the screen's 13-pixel lines).
void DrawCornerNotes(TCanvas& canvas, const TRect& box, const std::vector<std::string> (&corners)[4]) {
  const int lineHeight = canvas.TextHeight(L"Ag"), margin = lineHeight / 4, gap = lineHeight / 2,
            edge = lineHeight / 6;
  const int room = box.Width() - 2 * margin - gap;
  for (int upper = 1; upper >= 0; --upper) {
    const auto& left = corners[upper ? 0 : 2];
    const auto& right = corners[upper ? 1 : 3];
    for (size_t line = 0; line < std::max(left.size(), right.size()); ++line) {
      // The note of a corner on this line, if it has one.
      auto noteAt = [&](const std::vector<std::string>& notes) -> std::wstring {
        if (line >= notes.size()) return L"";
        return platform::Utf8ToWide(upper ? notes[line] : notes[notes.size() - 1 - line]);
      };
      std::wstring l = noteAt(left), r = noteAt(right);
      const int lw = canvas.TextWidth(l), rw = canvas.TextWidth(r);
      int lRoom = room, rRoom = room;
      if (!l.empty() && !r.empty() && lw + rw > room) {
        if (lw <= room / 2) rRoom = room - lw;
        else if (rw <= room / 2) lRoom = room - rw;
        else lRoom = rRoom = room / 2;
      }
      l = FitText(canvas, l, l.empty() || r.empty() ? box.Width() - 2 * margin : lRoom);
      r = FitText(canvas, r, l.empty() || r.empty() ? box.Width() - 2 * margin : rRoom);
      const int y =
          upper ? box.Top + edge + int(line) * lineHeight : box.Bottom - edge - int(line + 1) * lineHeight;
      if (!l.empty()) canvas.TextOut(box.Left + margin, y, l);
      if (!r.empty()) canvas.TextOut(box.Right - margin - canvas.TextWidth(r), y, r);
    }
  }
}

// The cell's picture with its corner notes drawn in, for the printer, which draws pictures
// only. A note is `noteHeight` device pixels high on a picture printed `printedHeight` pixels
// high. A picture too small to carry legible notes at its own resolution is enlarged by a whole
// factor first, each pixel repeated, so that its pixels outside the notes keep their values.
TPicture PictureWithNotes(const TComposerCell& cell, int printedHeight, int noteHeight) {
  const TPicture& picture = cell.Picture;
  if (std::all_of(std::begin(cell.Corners), std::end(cell.Corners), [](const auto& notes) { return notes.empty(); }))
    return picture;
  const double pictureNoteHeight = double(std::max(1, noteHeight)) * picture.Height / std::max(1, printedHeight);
  const int factor = std::max(1, int(std::ceil(kLegibleNoteHeight / pictureNoteHeight)));
  const int width = picture.Width * factor, height = picture.Height * factor;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);  // rows of 0xAARRGGBB, as the printer takes them
  bitmap.SetSize(width, height);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int y = 0; y < picture.Height; ++y) {
    const uint32_t* source = &picture.Pixels[size_t(y) * size_t(picture.Width)];
    for (int x = 0; x < width; ++x) row[size_t(x)] = source[x / factor];
    for (int copy = 0; copy < factor; ++copy)
      std::memcpy(bitmap.ScanLine(y * factor + copy), row.data(), row.size() * 4);
  }
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clYellow;
  canvas.Font.SetHeight(-int(std::lround(pictureNoteHeight * factor)));
  DrawCornerNotes(canvas, TRect{0, 0, width, height}, cell.Corners);
  TPicture printed{width, height, std::vector<uint32_t>(size_t(width) * size_t(height)), {}};
  for (int y = 0; y < height; ++y)
    std::memcpy(&printed.Pixels[size_t(y) * size_t(width)], bitmap.ScanLine(y), size_t(width) * 4);
  return printed;
}

}  // namespace

TfmComposer::TfmComposer(const std::string& root, const std::string& id)
    : TForm(nullptr), FPages(root), FRoot(root) {
  SetCaption(L"Quill Composer");
  SetBounds(40, 40, 900, 640);
  pnlTop = new TPanel(this);
  pnlTop->SetParent(this);
  pnlTop->SetAlign(alTop);
  pnlTop->SetHeight(36);
  bPrevious = Button(L"<", 8, 40, [this] { Go(-1); });
  bNext = Button(L">", 52, 40, [this] { Go(1); });
  bPrint = Button(L"Print", 100, 80, [this] { PrintPages(); });
  lblPage = new TLabel(this);
  lblPage->SetParent(pnlTop);
  lblPage->SetBounds(196, 10, 680, 18);
  pbPage = new TPaintBox(this);
  pbPage->SetParent(this);
  pbPage->SetAlign(alClient);
  pbPage->OnPaint = [this](TObject*) { PaintPage(); };
  FHasEvents = FEvents.Open(id);
  tmWatch = new TTimer(this);
  tmWatch->SetInterval(200);
  tmWatch->OnTimer = [this](TObject*) { Watch(); };
  tmWatch->SetEnabled(true);
  OnCloseQuery = [](TObject*, bool& canClose) { canClose = true; };
  ShowStatus();
}

TButton* TfmComposer::Button(const wchar_t* caption, int left, int width, std::function<void()> action) {
  auto* button = new TButton(this);
  button->SetParent(pnlTop);
  button->SetCaption(caption);
  button->SetBounds(left, 5, width, 26);
  button->OnClick = [action](TObject*) { action(); };
  return button;
}

void TfmComposer::Watch() {
  if (FHasEvents) {
    if (TComposerEvents::Taken(FEvents.CanClose.get())) (FPages.HasUnsavedWork() ? FEvents.No : FEvents.Yes)->Set();
    if (TComposerEvents::Taken(FEvents.Activate.get())) {
      Show();
      BringToFront();
      Application->BringToFront();
    }
    if (TComposerEvents::Taken(FEvents.Close.get())) {
      Close();
      Application->Terminate();
      return;
    }
  }
  const size_t before = FPages.Pages().size(), rejected = FPages.Rejected().size();
  if (FPages.Scan() > 0) {
    FCurrent = int(before);  // the first page of the newest job
    ShowStatus();
    pbPage->Invalidate();
  } else if (FPages.Rejected().size() != rejected) {
    ShowStatus();
  }
}

void TfmComposer::Go(int step) {
  const int count = int(FPages.Pages().size());
  if (count == 0) return;
  FCurrent = std::clamp(FCurrent + step, 0, count - 1);
  ShowStatus();
  pbPage->Invalidate();
}

void TfmComposer::ShowStatus() {
  const auto& pages = FPages.Pages();
  std::string text = pages.empty() ? "No job yet: waiting for jobs in " + FRoot
                                   : "Page " + std::to_string(FCurrent + 1) + " of " + std::to_string(pages.size()) +
                                         " - job " + pages[size_t(FCurrent)].JobId + " (" + pages[size_t(FCurrent)].Type +
                                         ", " + std::to_string(pages[size_t(FCurrent)].Columns) + " x " +
                                         std::to_string(pages[size_t(FCurrent)].Rows) + ")" +
                                         (FPages.HasUnsavedWork() ? " - not printed" : " - printed");
  if (!FLastPdf.empty() && !FPages.HasUnsavedWork()) text += " to " + FLastPdf;
  if (!FPages.Rejected().empty())
    text += " - " + std::to_string(FPages.Rejected().size()) + " job file(s) could not be read and were set aside in " +
            (fs::path(FRoot) / kRejectedFolder).string();
  lblPage->SetCaption(platform::Utf8ToWide(text));
}

void TfmComposer::PaintPage() {
  TCanvas* canvas = pbPage->Canvas();
  const int width = pbPage->Width(), height = pbPage->Height();
  canvas->Brush.Color = TColor(0x404040);
  canvas->FillRect(TRect{0, 0, width, height});
  const auto& pages = FPages.Pages();
  if (pages.empty()) return;
  const TComposerPage& page = pages[size_t(FCurrent)];
  // The sheet: A4 upright, as large as the window allows.
  const double ratio = 210.0 / 297.0;
  int sheetHeight = height - 20, sheetWidth = int(sheetHeight * ratio);
  if (sheetWidth > width - 20) sheetWidth = width - 20, sheetHeight = int(sheetWidth / ratio);
  const int left = (width - sheetWidth) / 2, top = (height - sheetHeight) / 2;
  canvas->Brush.Color = clWhite;
  canvas->FillRect(TRect{left, top, left + sheetWidth, top + sheetHeight});
  for (const TComposerCell& cell : page.Cells) {
    if (cell.Picture.Width <= 0) continue;
    const TCellRect r = PictureRect(sheetWidth, sheetHeight, page.Columns, page.Rows, cell.Row, cell.Column,
                                    cell.Picture.Width, cell.Picture.Height);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(cell.Picture.Width, cell.Picture.Height);
    for (int y = 0; y < cell.Picture.Height; ++y)
      std::memcpy(bitmap.ScanLine(y), &cell.Picture.Pixels[size_t(y) * size_t(cell.Picture.Width)],
                  size_t(cell.Picture.Width) * 4);
    const TRect box{left + r.X, top + r.Y, left + r.X + r.Width, top + r.Y + r.Height};
    canvas->StretchDraw(box, bitmap);
    // The notes of the presentation state in the picture's corners.
    canvas->Brush.Style = bsClear;
    canvas->Font.Color = clYellow;
    canvas->Font.Size = kNoteSize;
    DrawCornerNotes(*canvas, box, cell.Corners);
    canvas->Brush.Style = bsSolid;
  }
}

void TfmComposer::PrintPages() {
  if (FPages.Pages().empty()) return;
  std::string printer, output = (fs::path(FRoot) / "Printed").string();
  const fs::path ini = fs::path(platform::ModuleFileName()).parent_path() / "QuillComposer.ini";
  std::error_code error;
  if (fs::exists(ini, error)) {
    TIniFile file(ini.string());
    printer = Trim(file.ReadString("QUILL COMPOSER", "Printer", ""));
    const std::string dir = Trim(file.ReadString("QUILL COMPOSER", "OutputDIR", ""));
    if (!dir.empty()) output = dir;
  }
  std::string failure;
  std::unique_ptr<platform::PagePrinter> device;
  int number = FPrints;  // the PDF's number: the last one tried is the one it took
  if (printer.empty()) {
    fs::create_directories(output, error);
    // The next number whose PDF does not exist: an earlier run's PDFs are never replaced.
    device = platform::PagePrinter::OpenNewPdf(
        [&](int n) {
          number = FPrints + n;
          return (fs::path(output) / ("composer-" + std::to_string(number) + ".pdf")).string();
        },
        100000, false, failure);
  } else {
    device = platform::PagePrinter::Open("", printer, false, failure);
  }
  bool ok = device != nullptr;
  for (size_t i = 0; ok && i < FPages.Pages().size(); ++i) {
    const TComposerPage& page = FPages.Pages()[i];
    if (i > 0) ok = device->NewPage();
    if (!ok) break;
    // The page header names the patient; each picture carries its corner notes and its number.
    std::vector<TPagePicture> pictures;
    std::vector<const TComposerCell*> cells;
    for (const TComposerCell& cell : page.Cells) {
      if (cell.Picture.Width <= 0) continue;
      pictures.push_back({cell.Row, cell.Column, &cell.Picture});
      cells.push_back(&cell);
    }
    const int noteHeight = device->Resolution() * kNoteSize / 72;  // the preview's point size on paper
    PrintPage(*device, page.Columns, page.Rows, pictures, [&](size_t index, int printedHeight) {
      return PictureWithNotes(*cells[index], printedHeight, noteHeight);
    });
  }
  if (ok) {
    ok = device->End(&failure);
  } else if (device) {
    device->Abandon();
  }
  const std::string pdf = ok && device ? device->PdfPath() : std::string();
  if (!pdf.empty()) FPrints = number;
  if (ok) FPages.MarkPrinted(), FLastPdf = pdf;
  ShowStatus();
  if (!ok) lblPage->SetCaption(platform::Utf8ToWide("Printing failed: " + failure));
}

}  // namespace outside_print
