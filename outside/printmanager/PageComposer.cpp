/*
 * Turns a parsed job into drawing calls on a page printer, one page at a time. PrintJob groups the
 * placed images by page, reads a page's pictures, moves the printer on to that page and hands them
 * to PrintPage. PrintPage writes the header first, since its height decides where the cells begin,
 * then draws each picture and its caption. Whether the pictures share one patient and study
 * decides if the header or the captions carry those texts, and both ask OnePatient so that they
 * agree.
 */
#include "outside/printmanager/PageComposer.h"

#include <algorithm>

#include "platform/vcl/Printers.h"

namespace outside_print {

namespace {

// The texts' height: 9 points on paper.
int LineHeight(const platform::PagePrinter& printer) { return std::max(8, printer.Resolution() * 9 / 72); }

// A text from a file on one line: control characters become spaces.
std::string OneLine(std::string text) {
  // The test for c >= 0 spares the bytes of UTF-8 characters, which are negative where char is
  // signed.
  std::replace_if(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }, ' ');
  return text;
}

// A text cut with "..." to at most `room` pixels of a line `height` pixels high (a character
// taken as 0.6 of the height wide: the printer measures no text), whole UTF-8 characters kept.
std::string Fitted(const std::string& text, int room, int height) {
  const size_t fits = size_t(std::max(0, room) / std::max(1, height * 6 / 10));
  size_t characters = 0, cut = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Marks where the text is cut if it proves too long, leaving room for the three dots. With
    // fits = 5, "ABCDEFG" is marked before C and becomes "AB...", while "ABCDE" returns whole.
    // Below 3 the mark is never set and the dots stand alone.
    if (characters + 3 == fits) cut = i;
    if (++characters > fits) return text.substr(0, cut == std::string::npos ? 0 : cut) + "...";
  }
  return text;
}

// An empty part adds no separator either, so missing texts leave no gap in the line.
void Join(std::string& line, const std::string& part) {
  if (!part.empty()) line += (line.empty() ? "" : "   ") + part;
}

std::string Labelled(const char* label, const std::string& value) {
  return value.empty() ? "" : std::string(label) + value;
}

std::string PatientLine(const TPictureTexts& t) {
  std::string line;
  Join(line, t.PatientName.empty() ? "" : "Patient: " + t.PatientName);
  Join(line, Labelled("ID: ", t.PatientId));
  Join(line, Labelled("DOB: ", t.BirthDate));
  return line;
}

std::string StudyLine(const TPictureTexts& t) {
  std::string line;
  Join(line, Labelled("Study date: ", t.StudyDate));
  Join(line, t.Institution);
  return line;
}

}  // namespace

// Columns, rows, width and height must be positive, as they all divide. Example: a page of 800 x
// 800 in 2 x 2 cells with a caption of 20 gives cells of 400, a margin of 10 and a space of 380 x
// 360. A picture of 190 x 100 is scaled by 2 to 380 x 200, and in row 1, column 1 lands at X 410,
// Y 490.
TCellRect PictureRect(int pageWidth, int pageHeight, int32_t columns, int32_t rows, int32_t row, int32_t column,
                      int32_t width, int32_t height, int captionHeight) {
  const int cellWidth = pageWidth / columns, cellHeight = pageHeight / rows;
  const int margin = std::max(1, std::min(cellWidth, cellHeight) / 40);
  const int spaceWidth = std::max(1, cellWidth - 2 * margin),
            spaceHeight = std::max(1, cellHeight - 2 * margin - captionHeight);
  const double scale = std::min(double(spaceWidth) / width, double(spaceHeight) / height);
  TCellRect rect;
  rect.Width = std::max(1, int(width * scale));
  rect.Height = std::max(1, int(height * scale));
  rect.X = column * cellWidth + (cellWidth - rect.Width) / 2;
  rect.Y = row * cellHeight + std::max(0, cellHeight - captionHeight - rect.Height) / 2;
  return rect;
}

// The image number is left out of the comparison, as it differs between pictures of one study. An
// empty list counts as one patient, and pictures[0] is then not touched.
bool OnePatient(const std::vector<const TPictureTexts*>& pictures) {
  auto same = [](const TPictureTexts* a, const TPictureTexts* b) {
    return a->PatientName == b->PatientName && a->PatientId == b->PatientId && a->BirthDate == b->BirthDate &&
           a->StudyDate == b->StudyDate && a->Institution == b->Institution;
  };
  return std::all_of(pictures.begin(), pictures.end(), [&](const TPictureTexts* t) { return same(t, pictures[0]); });
}

// A shared patient gives two entries even when a text is empty, so the header keeps its height.
std::vector<std::string> PageHeader(const std::vector<const TPictureTexts*>& pictures) {
  if (pictures.empty()) return {};
  if (!OnePatient(pictures)) return {"Pictures of several patients or studies: each picture names its own."};
  return {OneLine(PatientLine(*pictures[0])), OneLine(StudyLine(*pictures[0]))};
}

std::string PictureCaption(const TPictureTexts& texts, bool own) {
  std::string line = texts.ImageNumber.empty() ? "" : "Image " + texts.ImageNumber;
  if (own) {
    Join(line, PatientLine(texts));
    Join(line, StudyLine(texts));
  }
  return OneLine(line);
}

void PrintPage(platform::PagePrinter& printer, int32_t columns, int32_t rows, const std::vector<TPagePicture>& pictures,
               const TPreparePicture& prepare) {
  std::vector<const TPictureTexts*> texts;
  for (const TPagePicture& p : pictures) texts.push_back(&p.Picture->Texts);
  const int line = LineHeight(printer), width = printer.PageWidth();
  const std::vector<std::string> header = PageHeader(texts);
  int top = 0;
  for (const std::string& text : header) {
    printer.DrawText(0, top, line, Fitted(text, width, line));
    top += line * 5 / 4;
  }
  // With a line of 40, a two-line header puts the cells at 50 + 50 + 20 = 120.
  if (!header.empty()) top += line / 2;
  const bool own = !OnePatient(texts);
  const int caption = line * 5 / 4, cellsHeight = std::max(1, printer.PageHeight() - top);
  for (size_t index = 0; index < pictures.size(); ++index) {
    const TPagePicture& p = pictures[index];
    const TPicture& picture = *p.Picture;
    if (picture.Width <= 0 || picture.Height <= 0) continue;
    TCellRect r = PictureRect(width, cellsHeight, columns, rows, p.Row, p.Column, picture.Width, picture.Height, caption);
    // PictureRect knows only the area below the header, so the header's height is added here.
    r.Y += top;
    if (prepare) {
      const TPicture drawn = prepare(index, r.Height);
      printer.DrawPicture(r.X, r.Y, r.Width, r.Height, drawn.Pixels.data(), drawn.Width, drawn.Height);
    } else {
      printer.DrawPicture(r.X, r.Y, r.Width, r.Height, picture.Pixels.data(), picture.Width, picture.Height);
    }
    // The caption follows the picture's own bottom edge, not the cell's. It needs 9/8 of a line,
    // within the 5/4 that PictureRect kept free.
    const std::string text = PictureCaption(picture.Texts, own);
    const int cellWidth = width / columns;
    if (!text.empty())
      printer.DrawText(p.Column * cellWidth + std::max(1, cellWidth / 40), r.Y + r.Height + line / 8, line,
                       Fitted(text, cellWidth - 2 * std::max(1, cellWidth / 40), line));
  }
}

TPrintResult PrintJob(const TPrintJob& job, platform::PagePrinter& printer, std::string& error) {
  const std::vector<TPlacedImage> placed = PlaceImages(job);
  int32_t page = 0;
  for (size_t first = 0; first < placed.size();) {
    // The pictures of one page, read before any is printed: the header names their patient.
    size_t end = first;
    while (end < placed.size() && placed[end].Page == placed[first].Page) ++end;
    // Sized once and not grown afterwards, because the cells keep pointers to its elements.
    std::vector<TPicture> pictures(end - first);
    std::vector<TPagePicture> cells;
    for (size_t i = first; i < end; ++i) {
      TPicture& picture = pictures[i - first];
      if (!ReadPicture(job.Images[placed[i].Image].Name, picture, error)) {
        error = job.Images[placed[i].Image].Name + ": " + error;
        return TPrintResult::PictureUnreadable;
      }
      cells.push_back({placed[i].Row, placed[i].Column, &picture});
    }
    // Page 0 is drawn without a NewPage call. The pages are read first, so an unreadable picture
    // ends the job before its page is started; earlier pages are already drawn by then, and the
    // caller has to abandon the document.
    while (page < placed[first].Page) {
      if (!printer.NewPage()) {
        error = "A new page could not be started.";
        return TPrintResult::PrinterFailed;
      }
      ++page;
    }
    PrintPage(printer, job.Columns, job.Rows, cells);
    first = end;
  }
  return TPrintResult::Printed;
}

}  // namespace outside_print
