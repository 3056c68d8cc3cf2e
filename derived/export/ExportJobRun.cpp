/*
 * Hands a job to the export program in fixed steps: check for patients, write the document, find
 * the program, launch it. The first step that fails ends the run with its own result, which
 * ExportRunMessage turns into text. Cleaning up is left to the caller through
 * RemoveUnstartedJobDocument, which works out the path again from the job, so location_path must
 * not change in between.
 */
#include "derived/export/ExportJobRun.h"

#include <filesystem>

#include "derived/export/ExportPaths.h"
#include "platform/files/FileOperations.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"

namespace ORN_xml {

namespace {

// "/out" and "/out/" both give "/out/JobDocument.xml"; an empty location gives the bare name,
// without a leading slash.
std::wstring DocumentPath(const TanJobInfo& job) {
  std::wstring document = job.location_path;
  if (!document.empty() && document.back() != L'/') document += L'/';
  return document + ORN_export::Widen(kJobDocumentName);
}

}  // namespace

ExportRunResult StartExportJob(const TanJobInfo& job, const std::string& programFolder, const ExportLaunch& launch,
                               std::unique_ptr<platform::Process>* started) {
  if (job.patients.empty()) return ExportRunResult::NoPatients;
  const std::wstring document = DocumentPath(job);
  if (!WriteExportJobDocument(job, document)) return ExportRunResult::DocumentNotSaved;
  // Beside the running program, never the current folder: another folder's program of that
  // name is not ours.
  const std::string program = programFolder + kExportProgramName;
  // With the error code the check does not throw; a path that cannot be examined counts as a
  // missing program.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return ExportRunResult::ProgramMissing;
  // Nothing waits for the program: a handle let go is collected by the platform the moment the
  // program ends, so it stays no zombie.
  std::unique_ptr<platform::Process> process =
      launch ? launch(platform::QuoteArgument(program) + " " + platform::QuoteArgument(ORN_export::Narrow(document)))
             : nullptr;
  // An empty launch function ends here too, just like one that returned null.
  if (!process) return ExportRunResult::StartFailed;
  // On every earlier return *started keeps its old value.
  if (started != nullptr) *started = std::move(process);
  return ExportRunResult::Started;
}

bool RemoveUnstartedJobDocument(const TanJobInfo& job, ExportRunResult result) {
  if (result != ExportRunResult::ProgramMissing && result != ExportRunResult::StartFailed) return false;
  const std::string document = ORN_export::Narrow(DocumentPath(job));
  return platform::DeletePlainFile(document);
}

const wchar_t* ExportRunMessage(ExportRunResult result) {
  switch (result) {
    case ExportRunResult::Started: return L"";
    case ExportRunResult::NoPatients: return L"Cannot create XML instruction document.";
    case ExportRunResult::DocumentNotSaved: return L"Cannot save XML instruction document.";
    case ExportRunResult::ProgramMissing: return L"Export BMP\\JPEG utility cannot be found.";
    case ExportRunResult::StartFailed: return L"Cannot start Export BMP\\JPEG utility.";
  }
  return L"";
}

}  // namespace ORN_xml
