/*
 * Turns a selection from an open file set into the tree of patients, studies, series and stacks
 * that an export job works from. CollectExportJob walks down the records, and each level builds
 * its own entry, lets the level below fill it, and attaches it to its parent only if something was
 * collected. A negative index in the scope takes every entry of that level, and an index past the
 * end takes none. The stack level resolves file paths and settles the picture size from the
 * scope's defaults or, if the settings ask for it, from the first image's header.
 */
#include "derived/export/CollectExportJob.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/ReferencedFile.h"
#include "fileset/proxy/iDICOM_FILE_OBJECT_PROXY.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/stacks/TanStackBuilder.h"
#include "platform/process/Process.h"
#include "platform/vcl/TIniFile.h"

namespace ORN_xml {

namespace {

using namespace ORN_dicom;

// Strips blanks and zero characters from the end only; leading blanks stay.
std::wstring TrimmedWide(std::wstring text) {
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
  return text;
}

// Converts byte by byte without decoding, so it suits plain ASCII values only.
std::wstring WidenAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// An empty path, a missing file and a missing key all give 0, which callers take as switched off.
// The error code overload keeps a failing file check from throwing.
int32_t Setting(const std::string& file, const char* key) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return 0;
  TIniFile ini(file);
  return ini.ReadInteger("EXPORT JPEG SERIES", key, 0);
}

// Rows and Columns of an image file's header, read through the file-object proxy (a session's
// file set names its images by the host's file IDs, which only the host's proxy can read);
// false when it cannot be read or lacks one.
bool ImageSize(const std::string& path, int32_t& rows, int32_t& columns) {
  iDICOM_FILE_OBJECT_PROXY* proxy = GetOrCreateFileObjectProxy();
  TanDicomFileObject file;
  if (proxy == nullptr || proxy->LoadFileObject(path.c_str(), &file, false, true) != 0) return false;
  iDDE* r = file.FDataSet.Find(tag::Rows);
  iDDE* c = file.FDataSet.Find(tag::Columns);
  uint16_t rv = 0, cv = 0;
  if (r == nullptr || c == nullptr || !r->GetUShortAt(rv, 0) || !c->GetUShortAt(cv, 0)) return false;
  // Both outputs are written together, after both values were read, so a failure leaves the
  // caller's numbers untouched.
  rows = rv, columns = cv;
  return true;
}

// frame_file_ids and frame_indexes run in parallel: an image that is passed over adds to neither,
// so entry i of one always belongs to entry i of the other.
void CollectStack(const TanJobScope& scope, TanStudyIE& study, TanSeriesIE& series, TanPrivateIE& stackRecord,
                  TanJobSeriesInfo& out) {
  const std::string& folder = scope.FileSet->GetFolderWithSeparator();
  TanJobStackInfo stack;
  stack.guid = CreateGuidString();
  // Indexes outside their lists are passed over: the list's range error left the export
  // button's handler and ended the program. No window messages are served between stacks:
  // one that changed the file set (a key image joining, a refresh) freed the records this walk
  // stands on.
  for (int32_t i = 0; i < stackRecord.GetStackImageCount(); ++i) {
    const int32_t index = stackRecord.GetStackImageIndex(i);
    if (index < 0 || index >= series.FImages.Count()) continue;
    std::string path;
    if (!ReferencedFilePath(folder, series.FImages.At(index)->GetReferencedFileID(), path)) continue;
    stack.frame_file_ids.push_back(path);
    const int32_t frame = stackRecord.GetStackFrameNumber(i);
    // A negative frame number is written as "0".
    stack.frame_indexes.push_back(std::to_string(frame < 0 ? 0 : frame));
  }
  for (int32_t k = 0; k < stackRecord.GetPresentationRefCount(); ++k) {
    int32_t seriesIndex = -1, presentationIndex = -1;
    if (!stackRecord.GetPresentationRef(k, seriesIndex, presentationIndex)) continue;
    // The series index counts within the study, because a presentation state may sit in a
    // different series from the images it applies to.
    if (seriesIndex < 0 || seriesIndex >= study.FSeries.Count()) continue;
    const auto& states = study.FSeries.At(seriesIndex)->FPresentations;
    if (presentationIndex < 0 || presentationIndex >= states.Count()) continue;
    std::string path;
    if (ReferencedFilePath(folder, states.At(presentationIndex)->GetReferencedFileID(), path))
      stack.presentation_state_file_ids.push_back(path);
  }
  stack.columns = scope.DefaultColumns;
  stack.rows = scope.DefaultRows;
  // A stack with no usable image is dropped even if it has presentation states. The front() below
  // also relies on this return.
  if (stack.frame_file_ids.empty()) return;
  int32_t rows = 0, columns = 0;
  // The first image decides the size for the whole stack, and its file is opened only when the
  // setting is on. If the header cannot be read or gives a zero size, the defaults set above
  // remain.
  if (Setting(scope.SettingsFile, "UseDicomResolution") != 0 && ImageSize(stack.frame_file_ids.front(), rows, columns))
    JobPictureSize(rows, columns, Setting(scope.SettingsFile, "MinSize"), stack.rows, stack.columns);
  out.stacks.push_back(std::move(stack));
}

// The caller must have checked seriesIndex against the study's list.
void CollectSeries(const TanJobScope& scope, TanStudyIE& study, int32_t seriesIndex, TanJobStudyInfo& out) {
  TanSeriesIE& series = *study.FSeries.At(seriesIndex);
  TanJobSeriesInfo record;
  record.uid = UnpaddedText(series.GetSeriesInstanceUID());
  record.number = std::to_string(series.GetSeriesNumber());
  record.date = UnpaddedText(series.GetSeriesDate());
  record.time = UnpaddedText(series.GetSeriesTime());
  for (int32_t s = 0; s < series.Stacks().Count(); ++s) CollectStack(scope, study, series, *series.Stacks().At(s), record);
  if (!record.stacks.empty()) out.series.push_back(std::move(record));
}

void CollectStudy(const TanJobScope& scope, TanStudyIE& study, TanJobPatientInfo& out) {
  TanJobStudyInfo record;
  record.accession_number = WidenAscii(UnpaddedText(study.GetAccessionNumber()));
  record.id = WidenAscii(UnpaddedText(study.GetStudyID()));
  record.date = UnpaddedText(study.GetStudyDate());
  record.time = UnpaddedText(study.GetStudyTime());
  // Keeps each modality once, in order of first appearance: CT, SR, CT becomes "CT,SR". All series
  // of the study count, even when the scope selects one.
  std::set<std::string> seen;
  for (int32_t s = 0; s < study.FSeries.Count(); ++s) {
    const std::string modality = UnpaddedText(study.FSeries.At(s)->GetModality());
    if (modality.empty() || !seen.insert(modality).second) continue;
    record.modalities += (record.modalities.empty() ? "" : ",") + modality;
  }
  if (scope.Series < 0) {
    for (int32_t s = 0; s < study.FSeries.Count(); ++s) CollectSeries(scope, study, s, record);
  } else if (scope.Series < study.FSeries.Count()) {
    CollectSeries(scope, study, scope.Series, record);
  }
  if (!record.series.empty()) out.studies.push_back(std::move(record));
}

void CollectPatient(const TanJobScope& scope, TanPatientIE& patient, TanJobInfo& job) {
  TanJobPatientInfo record;
  record.name = TrimmedWide(patient.GetPatientNameW());
  record.id = TrimmedWide(patient.GetPatientIDW());
  record.sex = UnpaddedText(patient.GetPatientSex());
  // The study index is applied inside each patient visited, so with all patients selected it picks
  // the study at that position from every one of them.
  if (scope.Study < 0) {
    for (int32_t s = 0; s < patient.FStudies.Count(); ++s) CollectStudy(scope, *patient.FStudies.At(s), record);
  } else if (scope.Study < patient.FStudies.Count()) {
    CollectStudy(scope, *patient.FStudies.At(scope.Study), record);
  }
  if (!record.studies.empty()) job.patients.push_back(std::move(record));
}

}  // namespace

// Enlarges a small picture until its shorter side equals minSize, keeping the proportions. Returns
// false and leaves the outputs alone when a side is not positive.
bool JobPictureSize(int32_t rows, int32_t columns, int32_t minSize, int32_t& outRows, int32_t& outColumns) {
  if (rows <= 0 || columns <= 0) return false;
  const int32_t m = minSize;
  // A minSize of 0 or less turns the enlarging off; otherwise both sides must reach it for the
  // size to stay as it is.
  if (m <= 0 || (columns >= m && rows >= m)) {
    outColumns = columns, outRows = rows;
  } else if (rows > columns) {
    // With minSize 512, 400 rows by 200 columns become 1024 by 512. In the branch below, 300 rows
    // by 400 columns become 512 by 682, the fraction being cut off.
    outColumns = m, outRows = int32_t(double(rows) / columns * m);
  } else if (rows < columns) {
    outRows = m, outColumns = int32_t(double(columns) / rows * m);
  } else {
    outRows = outColumns = m;
  }
  return true;
}

std::string ExportSettingsFile() {
  const std::string exe = platform::ExecutablePath();
  // The last four characters are taken to be the extension, so "View.exe" gives "ViewBase.ini". A
  // shorter path gives an empty name, for which Setting returns 0.
  if (exe.size() < 5) return {};
  return exe.substr(0, exe.size() - 4) + "Base.ini";
}

// Appends to job without clearing it, and leaves it unchanged when the file set is absent, not
// valid or has no directory.
void CollectExportJob(const TanJobScope& scope, TanJobInfo& job) {
  if (scope.FileSet == nullptr || !scope.FileSet->FValid || scope.FileSet->GetDicomDir() == nullptr) return;
  auto& patients = scope.FileSet->GetDicomDir()->Patients();
  if (scope.Patient < 0) {
    for (int32_t p = 0; p < patients.Count(); ++p) CollectPatient(scope, *patients.At(p), job);
  } else if (scope.Patient < patients.Count()) {
    CollectPatient(scope, *patients.At(scope.Patient), job);
  }
}

}  // namespace ORN_xml
