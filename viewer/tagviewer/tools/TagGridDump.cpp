// tag_grid_dump [--header] FILE...: shows each file in the tag grid and prints its rows in
// model order, one JSON array per row: group, element, VR, meaning, value, length. Without
// --header the whole file (pixel data included) is read and shown with ShowFileObject; with
// it the grid reads the header itself (LoadFile). A file that cannot be read prints
// {"error": text}.
#include <cstdio>
#include <string>

#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "viewer/tagviewer/TfrmDicomGrid.h"

namespace {

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (wchar_t ch : text) {
    const auto cp = static_cast<uint32_t>(ch);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0x10000)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", cp);
      out += buffer;
    } else if (cp >= 0x10000) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x", 0xD800 + ((cp - 0x10000) >> 10),
                    0xDC00 + ((cp - 0x10000) & 0x3FF));
      out += buffer;
    } else {
      out += static_cast<char>(cp);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, true);
  bool headerOnly = false;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--header") {
      headerOnly = true;
      continue;
    }
    TfrmDicomGrid grid(nullptr);
    std::printf("FILE %s\n", arg.c_str());
    bool shown;
    std::string error;
    if (headerOnly) {
      shown = grid.LoadFile(arg);
      if (!shown) error = "the file cannot be read";
    } else {
      ORN_dicom::TanDicomFileObject file;
      error = file.LoadFromFile(arg, false);
      shown = error.empty() && grid.ShowFileObject(file);
    }
    if (!shown) {
      std::printf("{\"error\": %s}\n", Json(std::wstring(error.begin(), error.end())).c_str());
      status = 1;
      continue;
    }
    auto& table = grid.GetTable();
    for (int32_t d = 0; d < table.GetRowCount(); ++d) {
      std::printf("[%s, %s, %s, %s, %s, %s]\n", Json(table.GetGroup(d)).c_str(), Json(table.GetElement(d)).c_str(),
                  Json(table.GetVR(d)).c_str(), Json(table.GetMeaning(d)).c_str(), Json(table.GetValue(d)).c_str(),
                  Json(table.GetLength(d)).c_str());
    }
  }
  return status;
}
