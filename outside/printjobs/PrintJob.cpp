#include "outside/printjobs/PrintJob.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/Renderer.h"
#include "engine/StackImage.h"

namespace outside_print {

namespace fs = std::filesystem;

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The attributes of the first element of that name in a line.
bool Attributes(const std::string& line, const std::string& element, std::vector<std::pair<std::string, std::string>>& out) {
  if (line.rfind("<" + element + " ", 0) != 0 && line.rfind("<" + element + ">", 0) != 0) return false;
  static const std::regex attribute(R"re(([A-Za-z_]+)="([^"]*)")re");
  out.clear();
  for (std::sregex_iterator it(line.begin(), line.end(), attribute), end; it != end; ++it)
    out.emplace_back((*it)[1].str(), UnescapeXml((*it)[2].str()));
  return true;
}

bool ToInt(const std::string& text, int32_t& value) {
  try {
    size_t used = 0;
    const long v = std::stol(text, &used);
    if (used != text.size() || v < 0 || v > 1000000) return false;
    value = int32_t(v);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string UnescapeXml(const std::string& text) {
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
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
      // A character reference, &#N; or &#xH;, of a character XML can carry.
      const size_t end = text.find(';', i);
      if (!replaced && text.compare(i, 2, "&#") == 0 && end != std::string::npos && end - i <= 12) {
        const bool hex = text.compare(i, 3, "&#x") == 0;
        const std::string digits = text.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2));
        const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
        const bool number = !digits.empty() && digits.find_first_not_of(allowed) == std::string::npos;
        const unsigned long c = number ? std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
        if (c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
          AppendUtf8(out, uint32_t(c));
          i = end + 1;
          replaced = true;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

bool ReadPrintJob(const std::string& path, TPrintJob& job, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "The job file cannot be opened.";
    return false;
  }
  job = TPrintJob{};
  bool root = false, matrix = false;
  std::string line;
  std::vector<std::pair<std::string, std::string>> attributes;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "<Root>") root = true;
    if (Attributes(line, "Job", attributes)) {
      for (const auto& [name, value] : attributes) {
        if (name == "id") job.Id = value;
        if (name == "type") job.Type = value;
      }
    } else if (Attributes(line, "Matrix", attributes)) {
      for (const auto& [name, value] : attributes) {
        if (name == "columns") matrix = ToInt(value, job.Columns);
        if (name == "rows") matrix = matrix && ToInt(value, job.Rows);
      }
    } else if (Attributes(line, "Page", attributes)) {
      for (const auto& [name, value] : attributes) {
        if (name == "page_number") ToInt(value, job.PageNumber);
        if (name == "number_of_pages") ToInt(value, job.PageCount);
      }
    } else if (Attributes(line, "File", attributes)) {
      TJobImage image;
      int32_t n = 0;
      for (const auto& [name, value] : attributes) {
        if (name == "name") image.Name = value;
        if (name == "info") image.Info = value;
        if (name == "row" && ToInt(value, n)) image.Row = n;
        if (name == "column" && ToInt(value, n)) image.Column = n;
      }
      if (!image.Name.empty()) job.Images.push_back(image);
    }
  }
  if (!root || !matrix || job.Columns < 1 || job.Rows < 1 || job.Columns > 64 || job.Rows > 64) {
    error = "The job file is not a print job.";
    return false;
  }
  return true;
}

std::vector<TPlacedImage> PlaceImages(const TPrintJob& job) {
  const int32_t cells = job.Columns * job.Rows;
  std::vector<TPlacedImage> placed;
  std::vector<std::vector<bool>> taken;
  int32_t page = 0, next = 0;
  auto take = [&](int32_t p, int32_t cell) {
    while (int32_t(taken.size()) <= p) taken.emplace_back(size_t(cells), false);
    taken[size_t(p)][size_t(cell)] = true;
  };
  auto free = [&](int32_t p, int32_t cell) { return int32_t(taken.size()) <= p || !taken[size_t(p)][size_t(cell)]; };
  // Images with their own cell first, on the first page; the others fill the rest in order.
  for (size_t i = 0; i < job.Images.size(); ++i) {
    const TJobImage& image = job.Images[i];
    if (image.Row && image.Column && *image.Row < job.Rows && *image.Column < job.Columns &&
        free(0, *image.Row * job.Columns + *image.Column)) {
      take(0, *image.Row * job.Columns + *image.Column);
      placed.push_back({i, 0, *image.Row, *image.Column});
    }
  }
  for (size_t i = 0; i < job.Images.size(); ++i) {
    if (std::any_of(placed.begin(), placed.end(), [i](const TPlacedImage& p) { return p.Image == i; })) continue;
    while (!free(page, next)) {
      if (++next == cells) next = 0, ++page;
    }
    take(page, next);
    placed.push_back({i, page, next / job.Columns, next % job.Columns});
  }
  std::sort(placed.begin(), placed.end(), [](const TPlacedImage& a, const TPlacedImage& b) {
    return std::tie(a.Page, a.Row, a.Column) < std::tie(b.Page, b.Row, b.Column);
  });
  return placed;
}

bool ReadPicture(const std::string& path, TPicture& picture, std::string& error) {
  const ORN_engine::ImageHeader header = ORN_engine::ReadImageHeader(path, 0);
  if (!header.Error.empty()) {
    error = header.Error;
    return false;
  }
  std::shared_ptr<ORN_engine::DecodedImage> image = ORN_engine::DecodeImage(header, error);
  if (!image || image->Columns <= 0 || image->Rows <= 0) return false;
  picture.Width = image->Columns;
  picture.Height = image->Rows;
  picture.Pixels.assign(size_t(picture.Width) * size_t(picture.Height), 0xFF000000u);
  if (image->Colour && image->Rgb.size() >= picture.Pixels.size() * 3) {
    for (size_t i = 0; i < picture.Pixels.size(); ++i)
      picture.Pixels[i] = 0xFF000000u | uint32_t(image->Rgb[3 * i]) << 16 | uint32_t(image->Rgb[3 * i + 1]) << 8 |
                          uint32_t(image->Rgb[3 * i + 2]);
    return true;
  }
  ORN_engine::Cell cell;
  cell.Header = &header;
  cell.Image = image.get();
  ORN_engine::DrawCell(picture.Pixels.data(), picture.Width, 0, 0, picture.Width, picture.Height, cell,
                       ORN_engine::ViewState{});
  return true;
}

std::vector<std::string> FindJobFiles(const std::string& folder) {
  std::vector<std::string> jobs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".JOB" && entry.is_regular_file(error)) jobs.push_back(entry.path().string());
  std::sort(jobs.begin(), jobs.end());
  return jobs;
}

void RemoveJob(const std::string& jobFile) {
  std::error_code error;
  fs::path folder(jobFile);
  folder.replace_extension();
  fs::remove_all(folder, error);
  fs::remove(jobFile, error);
}

}  // namespace outside_print
