// The job of a series or study export: the patients, studies, series and display stacks whose
// images the export program writes, and the picture settings. Wide texts are UTF-16 (here
// wchar_t), narrow texts 8-bit texts of the system's code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORN_xml {

struct TanJobStackInfo {
  std::string guid;
  int32_t rows = 0, columns = 0;
  std::vector<std::string> frame_file_ids;
  std::vector<std::string> frame_indexes;  // one per file, decimal
  std::vector<std::string> presentation_state_file_ids;
};

struct TanJobSeriesInfo {
  std::string uid, number, date, time;
  std::vector<TanJobStackInfo> stacks;
};

struct TanJobStudyInfo {
  std::wstring accession_number, id;
  std::string modalities, date, time;
  std::vector<TanJobSeriesInfo> series;
};

struct TanJobPatientInfo {
  std::wstring name, id;
  std::string sex;
  std::vector<TanJobStudyInfo> studies;
};

struct TanJobInfo {
  int64_t session_id = -1;
  std::wstring location_path;
  bool view_info = false, jpeg = false, color = false;
  int32_t quality = 100;
  std::vector<TanJobPatientInfo> patients;
};

// The document text "JobDocument.xml" of a job, in UTF-8 with LF line ends and tab indents.
// Attribute values are XML-escaped, so any name gives a well-formed document.
std::string ExportJobDocumentText(const TanJobInfo& job);
// Writes the document to the path (UTF-8), replacing a file there as a whole (SafeFileWrite);
// false when it cannot, and the file there is then kept as it was.
bool WriteExportJobDocument(const TanJobInfo& job, const std::wstring& path);

}  // namespace ORN_xml
