#include "derived/export/ExportJobRun.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "derived/export/ExportPaths.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"

namespace ORN_xml {

namespace {

// Started export programs: kept until they end, so an ended one is collected (no zombie)
// without any wait on a running one.
std::vector<std::unique_ptr<platform::Process>>& StartedPrograms() {
  static std::vector<std::unique_ptr<platform::Process>> programs;
  return programs;
}

void CollectEndedPrograms() {
  auto& programs = StartedPrograms();
  std::erase_if(programs, [](const auto& p) { return p->ExitCode() != platform::kStillActive; });
}

}  // namespace

ExportRunResult StartExportJob(const TanJobInfo& job, const std::string& programFolder) {
  CollectEndedPrograms();
  if (job.patients.empty()) return ExportRunResult::NoPatients;
  std::wstring document = job.location_path;
  if (!document.empty() && document.back() != L'/') document += L'/';
  document += ORN_export::Widen(kJobDocumentName);
  if (!WriteExportJobDocument(job, document)) return ExportRunResult::DocumentNotSaved;
  // Beside the running program, never the current folder: another folder's program of that
  // name is not ours.
  const std::string program = programFolder + kExportProgramName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return ExportRunResult::ProgramMissing;
  auto started = platform::Process::Start(
      platform::QuoteArgument(program) + " " + platform::QuoteArgument(ORN_export::Narrow(document)), {});
  if (!started) return ExportRunResult::StartFailed;
  StartedPrograms().push_back(std::move(started));
  return ExportRunResult::Started;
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
