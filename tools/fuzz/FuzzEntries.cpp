/*
 * Feeds one byte buffer to the two ini readers and the parameter grammar, and checks what must
 * hold for any input: names are identifiers, list entries are valid, and counts and return values
 * agree. A broken expectation aborts the process, so both a fuzzer and a plain test run notice it.
 * The services answer with fixed texts, which keeps a run repeatable from its bytes alone. One
 * scratch file serves the whole process and is rewritten by each call, so calls must not overlap.
 */
#include "tools/fuzz/FuzzEntries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/support/ErrorGuard.h"
#include "platform/process/Process.h"
#include "tools/AdvancedToolsItems.h"
#include "tools/ToolRun.h"
#include "tools/ToolsIni.h"

namespace app::fuzz {
namespace {

// Unlike assert, this check also works in builds with NDEBUG defined.
void Require(bool condition) {
  if (!condition) std::abort();
}

// A folder of this process for the ini file, removed at exit.
class Scratch {
 public:
  Scratch()
      : folder_(std::filesystem::temp_directory_path() / ("vistrel_fuzz_tools_" + std::to_string(platform::CurrentProcessId()))),
        file_((folder_ / "tools.ini").string()) {
    std::filesystem::create_directories(folder_);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Write(const uint8_t* data, size_t size) const {
    // Truncation keeps the tail of a longer earlier input out of a shorter one.
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // A failed write shows up here; the stream's destructor would swallow it.
    Require(bool(out.flush()));
    return file_;
  }

 private:
  // Must stay declared before file_, whose initialiser reads it.
  std::filesystem::path folder_;
  std::string file_;
};

// The key list is the first line, the definitions the lines after it, one per parameter.
void ParseGrammar(const std::string& text) {
  const size_t end = text.find('\n');
  TsgToolCommandLine commandLine;
  const int count = commandLine.Parse(text.substr(0, end));
  Require(count == commandLine.GetCount());
  size_t at = end == std::string::npos ? text.size() : end + 1;
  for (int j = 0; j < count && at < text.size(); ++j) {
    const size_t next = text.find('\n', at);
    commandLine.ParseParameter(j, text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next == std::string::npos ? text.size() : next + 1;
  }
  TsgGeneralTool tool;
  tool.CommandLine = std::move(commandLine);
  (void)BuildToolLaunch(tool, {});
}

}  // namespace

int ReadToolsInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  const std::string& path = scratch.Write(data, size);
  TErrorGuard errors;
  const auto tools = ReadToolsIni(path, &errors);
  TsgToolServices services;
  services.OnGetTagValue = [](const System::AnsiString& group, const System::AnsiString& element) {
    // Quotes, blanks and an ampersand make the value awkward to turn into arguments.
    return "value \"of\" " + group + "," + element + " & more";
  };
  services.OnGetDicomDirPath = [] { return System::AnsiString("/data/my files/DICOMDIR"); };
  services.OnGetSessionId = [] { return System::AnsiString("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"); };
  int count = 0;
  if (tools) {
    for (const auto& [name, tool] : *tools) {
      Require(IsToolName(name));
      const TsgToolLaunch launch = BuildToolLaunch(tool, services);
      Require(launch.Program == tool.ExePath);
      (void)tool.Shortcut.Match(false, true, false, "F5");
      ++count;
    }
  }
  ORN_gui_impl::TanAdvancedToolsItems advanced;
  // The load result and the list must agree: true exactly when there is a tool.
  Require(advanced.LoadFromFile(path.c_str()) == !advanced.IsEmpty());
  for (unsigned i = 0; i < advanced.Count(); ++i) Require(advanced.At(i).IsValid());
  ParseGrammar(std::string(reinterpret_cast<const char*>(data), size));
  return count;
}

}  // namespace app::fuzz
