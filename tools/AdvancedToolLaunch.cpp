#include "tools/AdvancedToolLaunch.h"

#include <filesystem>
#include <memory>

#include "platform/core/LastError.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Event.h"
#include "platform/process/NamedFileMapping.h"
#include "platform/process/Process.h"
#include "tools/GuidString.h"

namespace app {

namespace {

// The command line that Process::Start splits back into exactly these arguments; empty when
// the program's name cannot be carried.
std::string JoinForStart(const std::string& program, const std::vector<std::string>& arguments) {
  // A name without a folder would be looked for on PATH: the tools list means this file.
  const std::string name = program.find('/') == std::string::npos ? "./" + program : program;
  return platform::JoinCommandLine(name, arguments);
}

}  // namespace

std::vector<std::string> AdvancedToolArguments(const TsgAdvancedToolCall& call) {
  std::vector<std::string> arguments{call.MappingName, std::to_string(call.MappingSize),
                                     std::to_string(call.PatientIndex)};
  if (call.SessionNumber == -1) {
    arguments.push_back("-r");
    arguments.push_back(call.Folder);
  } else {
    arguments.push_back("-w");
    arguments.push_back(std::to_string(call.SessionNumber));
  }
  arguments.push_back(call.LanguageModule);
  arguments.push_back("end");
  return arguments;
}

TsgAdvancedToolStart RunAdvancedToolProcess(const TsgAdvancedToolCall& call, const std::function<void()>& idle) {
  const std::string line = JoinForStart(call.Executive, AdvancedToolArguments(call));
  if (line.empty()) return TsgAdvancedToolStart::NotStarted;
  std::unique_ptr<platform::Process> tool = platform::Process::Start(line, {.suspended = true});
  if (!tool) return TsgAdvancedToolStart::NotStarted;
  // Made before the tool runs, so the tool always finds it. Closing the handle of a tool never
  // resumed ends it.
  std::unique_ptr<platform::Event> started =
      platform::Event::Create(false, false, call.MappingName + kAdvancedToolStartEventSuffix);
  if (!started || platform::GetLastError() == platform::err::AlreadyExists) return TsgAdvancedToolStart::NotStarted;
  if (!tool->Resume()) return TsgAdvancedToolStart::NotStarted;

  for (;;) {
    // The event comes first: a tool that signals and ends at once counts as signalled.
    const uint32_t waited = platform::WaitForObjects({started.get(), tool.get()}, kAdvancedToolIdleMs);
    if (waited == platform::kWaitObject0) return TsgAdvancedToolStart::Signalled;
    if (waited == platform::kWaitObject0 + 1) return TsgAdvancedToolStart::EndedBeforeSignal;
    if (waited != platform::kWaitTimeout) return TsgAdvancedToolStart::WaitFailed;
    if (idle) idle();
  }
}

bool TsgAdvancedToolHandOver::Run(TsgAdvancedToolCall call, const TsgDicomDirImage& image, bool automatic) {
  MappingFilled = false;
  Result = TsgAdvancedToolStart::NotStarted;
  std::error_code error;
  if (call.Executive.empty() || !std::filesystem::is_regular_file(call.Executive, error)) return false;
  call.MappingName = CreateGuidString();
  if (call.MappingName.empty()) return false;
  call.MappingSize = image.Length ? image.Length() : 0;
  if (call.MappingSize == 0) return false;
  std::unique_ptr<platform::NamedFileMapping> mapping = platform::NamedFileMapping::Create(call.MappingName, call.MappingSize);
  // A name someone holds already is not ours to fill.
  if (!mapping || platform::GetLastError() == platform::err::AlreadyExists) return false;
  std::unique_ptr<platform::MappedView> view = mapping->Map();
  if (!view || view->Size() < call.MappingSize || !image.Write || !image.Write(view->Data())) return false;
  MappingFilled = true;

  std::unique_ptr<platform::Event> quiet;
  if (automatic) quiet = platform::Event::Create(false, false, kAdvancedToolQuietEventPrefix + call.MappingName);
  Result = RunAdvancedToolProcess(call, Idle);
  // Released in this order: the quiet event, the view, the mapping.
  quiet.reset();
  view.reset();
  mapping.reset();
  // A tool that ended before it signalled took what it needed or chose not to run: it was
  // started all the same.
  return Result == TsgAdvancedToolStart::Signalled || Result == TsgAdvancedToolStart::EndedBeforeSignal;
}

}  // namespace app
