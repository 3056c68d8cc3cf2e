// The hand-off of a collected series or study job: its document "JobDocument.xml" written into
// the job folder and the export program "Snapsheaf.exe" started beside the running program with
// the document's path as its one argument. Nothing waits for the program.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "derived/export/ExportJob.h"
#include "platform/process/Process.h"

namespace ORN_xml {

inline constexpr const char* kExportProgramName = "Snapsheaf.exe";
inline constexpr const char* kJobDocumentName = "JobDocument.xml";
inline constexpr const wchar_t* kExportErrorCaption = L"Error: Export BMP\\JPEG";

enum class ExportRunResult { Started, NoPatients, DocumentNotSaved, ProgramMissing, StartFailed };

// Starts a command line and gives the program started; null when it did not start, after it has
// said why (the program's own start, which shows "Unable to start " and the command).
using ExportLaunch = std::function<std::unique_ptr<platform::Process>(const std::string& commandLine)>;

// Writes the job's document into its location folder and starts the program found in
// `programFolder` (with its trailing "/") through `launch`, with the quoted document path as
// its one argument. The program's own process is not waited for; it is collected as soon as it
// ends. With `started`, the caller gets the program's handle to look at its end.
ExportRunResult StartExportJob(const TanJobInfo& job, const std::string& programFolder, const ExportLaunch& launch,
                               std::unique_ptr<platform::Process>* started = nullptr);

// After a job that wrote its document but did not start (ProgramMissing, StartFailed): removes
// that document when it is a plain file (never a link). Any other result wrote none, and a file
// of that name is left alone. True when the document went.
bool RemoveUnstartedJobDocument(const TanJobInfo& job, ExportRunResult result);

// The error box text of a result; empty for Started.
const wchar_t* ExportRunMessage(ExportRunResult result);

}  // namespace ORN_xml
