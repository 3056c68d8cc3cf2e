/*
 * Turns the text of a print job file into a page layout, and pulls corner notes out of a state
 * file, with a line scanner instead of an XML parser. ParsePrintJob reads one element per line
 * through ReadElement, which unescapes the attribute values, and it hands back either a checked
 * job or an empty one. PlaceImages then gives each image of that job a page and a cell, relying on
 * the matrix range checked during parsing. ParseStateNotes is independent of both and shares only
 * the line walk and the unescaping. Nesting and element order are not checked.
 */
#include "outside/printjobs/JobText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>

#include "platform/xml/XmlText.h"

namespace outside_print {

namespace {

// Digits are not name characters, so an attribute such as row2="1" ends ReadElement's scan at the
// 2.
bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Accepts plain decimal digits from 0 to 1000000; signs and blanks fail. On failure `value` is
// left as it was, which callers use to keep a default.
bool ToInt(const std::string& text, int32_t& value) {
  // Nine digits at most keep strtol within a 32-bit long.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > 1000000) return false;
  value = int32_t(v);
  return true;
}

// Calls `line` with each line of the text, without its CR LF or LF; stops when it answers false.
template <typename LineFn>
void ForEachLine(const std::string& text, LineFn line) {
  // A final line break does not yield an extra empty line, but empty lines in between are passed
  // on. The view points into `text`, so a callback must copy what it keeps.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    if (!line(std::string_view(text).substr(start, length))) return;
    start = end + 1;
  }
}

}  // namespace

// Works in one pass and never rescans its output: "&amp;lt;" becomes "&lt;", not "<". An ampersand
// that starts nothing known is copied as it stands.
std::string UnescapeXml(const std::string& text) {
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : entities)
        if (text.compare(i, std::strlen(entity), entity) == 0) {
          out += c;
          i += std::strlen(entity);
          replaced = true;
          break;
        }
      // A character reference, &#N; or &#xH;, of a character XML can carry. The ';' is looked
      // for only as far as the longest reference reaches, so the cost stays linear.
      const size_t end = replaced ? std::string::npos : text.substr(i, 13).find(';');
      // `end` is relative to i. For "&#x41;" it is 5, the digits are the two characters from
      // offset 3, and i moves on by 6.
      if (!replaced && end != std::string::npos && text.compare(i, 2, "&#") == 0) {
        const bool hex = text.compare(i, 3, "&#x") == 0;
        const std::string digits = text.substr(i + (hex ? 3 : 2), end - (hex ? 3 : 2));
        const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
        const bool number = !digits.empty() && digits.find_first_not_of(allowed) == std::string::npos;
        // Malformed digits give 0, which XML does not allow as a character, so the text stays
        // literal.
        const unsigned long c = number ? std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
        // The range is tested on the unsigned long, before the cast to char32_t could cut a large
        // value down to a valid one.
        if (c <= 0x10FFFF && platform::xml::IsXmlCharacter(char32_t(c))) {
          platform::xml::AppendUtf8(out, char32_t(c));
          i += end + 1;
          replaced = true;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The tag must begin at the line's first character; an indented line does not match. True means
// only that the element matched: if the scan stops at something malformed, the pairs read so far
// are kept. On false, `attributes` still holds its earlier contents.
bool ReadElement(const std::string& line, const std::string& element,
                 std::vector<std::pair<std::string, std::string>>& attributes) {
  if (line.size() < element.size() + 2 || line[0] != '<' || line.compare(1, element.size(), element) != 0)
    return false;
  size_t i = element.size() + 1;
  // The name must end here, so "<Jobs" is not taken for "Job". The size check above guarantees
  // that line[i] exists.
  if (line[i] != '>' && line[i] != '/' && !IsBlank(line[i])) return false;
  attributes.clear();
  // name="value" pairs up to the end of the tag; anything else ends the scan.
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t nameStart = i;
    while (i < line.size() && IsNameChar(line[i])) ++i;
    if (i == nameStart) break;
    const std::string name = line.substr(nameStart, i - nameStart);
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] != '=') break;
    ++i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') break;
    const size_t valueEnd = line.find('"', i + 1);
    if (valueEnd == std::string::npos) break;
    attributes.emplace_back(name, UnescapeXml(line.substr(i + 1, valueEnd - i - 1)));
    i = valueEnd + 1;
  }
  return true;
}

// On failure `error` is set and `job` is reset, so no half-read job gets out. If an attribute or
// element is repeated, the later value wins.
bool ParsePrintJob(const std::string& text, TPrintJob& job, std::string& error) {
  job = TPrintJob{};
  if (text.size() > kMaxJobFileBytes) {
    error = "The job file is larger than " + std::to_string(kMaxJobFileBytes) + " bytes.";
    return false;
  }
  bool root = false, tooLong = false, tooMany = false;
  std::optional<int32_t> columns, rows;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string line;
  ForEachLine(text, [&](std::string_view view) {
    // The assignment inside the return both records the reason and stops the line walk with false.
    if (view.size() > kMaxJobLineBytes) return !(tooLong = true);
    line.assign(view);
    if (line == "<Root>") root = true;
    if (ReadElement(line, "Job", attributes)) {
      for (const auto& [name, value] : attributes) {
        if (name == "id") job.Id = value;
        if (name == "type") job.Type = value;
      }
    } else if (ReadElement(line, "Matrix", attributes)) {
      int32_t n = 0;
      for (const auto& [name, value] : attributes) {
        // An unreadable value clears the count, even one read earlier, so the job is refused
        // below.
        if (name == "columns") columns = ToInt(value, n) ? std::optional<int32_t>(n) : std::nullopt;
        if (name == "rows") rows = ToInt(value, n) ? std::optional<int32_t>(n) : std::nullopt;
      }
    } else if (ReadElement(line, "Page", attributes)) {
      for (const auto& [name, value] : attributes) {
        if (name == "page_number") ToInt(value, job.PageNumber);
        if (name == "number_of_pages") ToInt(value, job.PageCount);
      }
    } else if (ReadElement(line, "File", attributes)) {
      TJobImage image;
      int32_t n = 0;
      for (const auto& [name, value] : attributes) {
        if (name == "name") image.Name = value;
        if (name == "info") image.Info = value;
        // Whether the cell lies inside the matrix is left to PlaceImages, since the Matrix line
        // may come later.
        if (name == "row" && ToInt(value, n)) image.Row = n;
        if (name == "column" && ToInt(value, n)) image.Column = n;
      }
      if (!image.Name.empty()) {
        if (job.Images.size() == kMaxJobImages) return !(tooMany = true);
        job.Images.push_back(std::move(image));
      }
    }
    return true;
  });
  if (tooLong) {
    error = "The job file has a line longer than " + std::to_string(kMaxJobLineBytes) + " characters.";
  } else if (tooMany) {
    // The limit of 64 each way keeps the cell count at 4096 or less.
    error = "The job file names more than " + std::to_string(kMaxJobImages) + " images.";
  } else if (!root || !columns || !rows || *columns < 1 || *rows < 1 || *columns > 64 || *rows > 64) {
    error = "The job file is not a print job.";
  } else {
    job.Columns = *columns;
    job.Rows = *rows;
    return true;
  }
  job = TPrintJob{};
  return false;
}

// Needs Columns and Rows of at least 1. Rows and columns count from 0, and a cell's number is row
// * Columns + column. An image whose cell is outside the matrix or already claimed is not dropped
// but joins the fill.
std::vector<TPlacedImage> PlaceImages(const TPrintJob& job) {
  const int32_t cells = job.Columns * job.Rows;
  std::vector<TPlacedImage> placed;
  std::vector<std::vector<bool>> taken;
  int32_t page = 0, next = 0;
  auto take = [&](int32_t p, int32_t cell) {
    while (int32_t(taken.size()) <= p) taken.emplace_back(size_t(cells), false);
    taken[size_t(p)][size_t(cell)] = true;
  };
  // A page that `taken` does not hold yet counts as free, which is what ends the search loop
  // below.
  auto free = [&](int32_t p, int32_t cell) { return int32_t(taken.size()) <= p || !taken[size_t(p)][size_t(cell)]; };
  // Images with their own cell first, on the first page; the others fill the rest in order.
  std::vector<bool> inOwnCell(job.Images.size(), false);
  for (size_t i = 0; i < job.Images.size(); ++i) {
    const TJobImage& image = job.Images[i];
    if (image.Row && image.Column && *image.Row < job.Rows && *image.Column < job.Columns &&
        free(0, *image.Row * job.Columns + *image.Column)) {
      take(0, *image.Row * job.Columns + *image.Column);
      placed.push_back({i, 0, *image.Row, *image.Column});
      inOwnCell[i] = true;
    }
  }
  // With a 2 by 2 matrix, if A and C both ask for row 0, column 1 and B asks for nothing, A gets
  // cell 1, B cell 0, and C passes both to cell 2: row 1, column 0.
  for (size_t i = 0; i < job.Images.size(); ++i) {
    if (inOwnCell[i]) continue;
    while (!free(page, next)) {
      if (++next == cells) next = 0, ++page;
    }
    take(page, next);
    placed.push_back({i, page, next / job.Columns, next % job.Columns});
  }
  // No two images share a cell, so there are no ties and the unstable sort gives one definite
  // order.
  std::sort(placed.begin(), placed.end(), [](const TPlacedImage& a, const TPlacedImage& b) {
    return std::tie(a.Page, a.Row, a.Column) < std::tie(b.Page, b.Row, b.Column);
  });
  return placed;
}

// Appends to `corners` without clearing them, so notes already there count towards the limit. Text
// over the size limit adds nothing.
void ParseStateNotes(const std::string& text, std::vector<std::string> (&corners)[4]) {
  if (text.size() > kMaxStateFileBytes) return;
  static const char* names[4] = {"<TopLeftCorner>", "<TopRightCorner>", "<BottomLeftCorner>", "<BottomRightCorner>"};
  static const std::string note = "<InfoNote text=\"";
  // The corner stays current until another corner's opening tag; -1 means none seen yet, and notes
  // are skipped until then.
  int corner = -1, screenInfos = 0;
  ForEachLine(text, [&](std::string_view line) {
    if (line.find("<ScreenInfo ") != std::string_view::npos && ++screenInfos > 1) return false;  // the current one only
    for (int i = 0; i < 4; ++i)
      if (line.find(names[i]) != std::string_view::npos) corner = i;
    const size_t start = corner >= 0 ? line.find(note) : std::string_view::npos;
    if (start == std::string_view::npos) return true;
    // Takes at most one note per line, the first. Once a corner is full, its further notes are
    // dropped but the scan goes on for the others.
    const size_t valueStart = start + note.size(), valueEnd = line.find('"', valueStart);
    if (valueEnd != std::string_view::npos && corners[corner].size() < kMaxCornerNotes)
      corners[corner].push_back(UnescapeXml(std::string(line.substr(valueStart, valueEnd - valueStart))));
    return true;
  });
}

}  // namespace outside_print
