// advanced_tool: a stand-in advanced tool. It checks its arguments (mapping name, size,
// patient index, "-r" folder or "-w" session, language module, "end"), opens the named
// mapping, checks that it holds a DICOMDIR file image of the given size (preamble and "DICM"),
// saves the image and sets the start event.
//
// VISTREL_ADVANCED_TOOL_OUT names the output prefix: PREFIX.dicomdir gets the image, PREFIX.txt
// the report (one "key value" line each: mapping, size, patient, mode, place, language, quiet,
// check, pid); both are written beside and renamed into place. VISTREL_ADVANCED_TOOL_MODE:
// "signal" (default), "exit" (ends without signalling), "hang" (never signals; ends after 120 s),
// "late" (signals after 1 s). Exit status 0 when the image was good, else 1 to 3.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/process/Event.h"
#include "platform/process/NamedFileMapping.h"

namespace {

bool WriteInPlace(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".part";
  {
    std::ofstream file(temp, std::ios::binary);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = std::getenv("VISTREL_ADVANCED_TOOL_OUT");
  const char* modeText = std::getenv("VISTREL_ADVANCED_TOOL_MODE");
  const std::string mode = modeText ? modeText : "signal";
  if (out == nullptr) return 2;
  std::string report;
  std::string check = "ok";
  if (argc != 8 || std::strcmp(argv[7], "end") != 0) check = "bad arguments";
  const std::string name = argc > 1 ? argv[1] : "";
  const unsigned long long size = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  report += "mapping " + name + "\n";
  report += "size " + std::to_string(size) + "\n";
  if (argc > 6) {
    report += "patient " + std::string(argv[3]) + "\n";
    report += "mode " + std::string(argv[4]) + "\n";
    report += "place " + std::string(argv[5]) + "\n";
    report += "language " + std::string(argv[6]) + "\n";
  }
  const bool quiet = platform::Event::Open("without_error_message_event_name_" + name) != nullptr;
  report += std::string("quiet ") + (quiet ? "1" : "0") + "\n";

  std::unique_ptr<platform::NamedFileMapping> mapping = platform::NamedFileMapping::Open(name);
  std::unique_ptr<platform::MappedView> view = mapping ? mapping->Map() : nullptr;
  if (check == "ok" && !view) check = "no mapping";
  if (check == "ok" && (view->Size() != size || size < 132)) check = "size " + std::to_string(view->Size());
  if (check == "ok" && std::memcmp(view->Data() + 128, "DICM", 4) != 0) check = "no DICM";
  if (check == "ok" && !WriteInPlace(std::string(out) + ".dicomdir", view->Data(), size)) check = "not saved";
  report += "check " + check + "\n";
  report += "pid " + std::to_string(::getpid()) + "\n";
  view.reset();
  mapping.reset();
  if (!WriteInPlace(std::string(out) + ".txt", report.data(), report.size())) return 3;
  if (check != "ok") return 1;

  if (mode == "exit") return 0;
  if (mode == "hang") {
    std::this_thread::sleep_for(std::chrono::seconds(120));
    return 0;
  }
  if (mode == "late") std::this_thread::sleep_for(std::chrono::seconds(1));
  std::unique_ptr<platform::Event> started = platform::Event::Open(name + "_MS_CORE_EVENT");
  if (!started || !started->Set()) return 1;
  return 0;
}
