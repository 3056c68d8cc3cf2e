// Handing the file set over to an advanced tool: the DICOMDIR file image in a named mapping,
// the tool started with its own argument list (never through a shell), and a wait until it
// signals that it took the data over or ends. The wait has no overall limit: the mapping lives
// as long as the tool may still need it, and the window's messages run meanwhile.
//
// The tool receives: the mapping name, its size, the patient index, then "-r" and the file
// set's folder (stand-alone) or "-w" and the session number, the language module's file name
// and "end". It opens the mapping, copies what it needs and sets the event named
// mapping name + "_MS_CORE_EVENT". A second event, "without_error_message_event_name_" +
// mapping name, exists only while an automatic start-up run waits: its presence asks the tool
// to show no error messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kAdvancedToolStartEventSuffix = "_MS_CORE_EVENT";
inline constexpr const char* kAdvancedToolQuietEventPrefix = "without_error_message_event_name_";
// The wait looks at the window messages this often.
inline constexpr uint32_t kAdvancedToolIdleMs = 200;

struct TsgAdvancedToolCall {
  std::string Executive;     // the program, as the tools list names it
  std::string MappingName;
  uint32_t MappingSize = 0;
  uint32_t PatientIndex = 0;  // the patient shown now; -1 reads 4294967295
  int64_t SessionNumber = -1;  // -1: stand-alone, the folder is passed instead
  std::string Folder;          // the file set's folder with its separator
  std::string LanguageModule;  // may be empty: the tool then gets an empty argument
};

// The arguments after the program name, each one argument as it stands.
std::vector<std::string> AdvancedToolArguments(const TsgAdvancedToolCall& call);

enum class TsgAdvancedToolStart {
  Signalled,          // the tool set its start event
  NotStarted,         // no such program, or the start event could not be made
  EndedBeforeSignal,  // the tool ended without setting its event
  WaitFailed,
};

// Starts the tool suspended, makes its start event, lets it run and waits for the event or its
// end, however long that takes. `idle` runs every kAdvancedToolIdleMs while waiting (the
// window's messages).
TsgAdvancedToolStart RunAdvancedToolProcess(const TsgAdvancedToolCall& call, const std::function<void()>& idle);

// The DICOMDIR file image of the file set: its length, and a writer of exactly that many bytes.
struct TsgDicomDirImage {
  std::function<uint32_t()> Length;
  std::function<bool(void* buffer)> Write;
};

struct TsgAdvancedToolHandOver {
  std::function<void()> Idle;
  // Set once the mapping holds the image (the automatic run's flag is spent then).
  bool MappingFilled = false;
  TsgAdvancedToolStart Result = TsgAdvancedToolStart::NotStarted;

  // Checks that the program exists, names a fresh mapping, fills it with the image, makes the
  // quiet event for an automatic run, starts the tool and waits. The mapping and the events
  // are released before it returns. True when the tool signalled or ended before it did.
  bool Run(TsgAdvancedToolCall call, const TsgDicomDirImage& image, bool automatic);
};

}  // namespace app
