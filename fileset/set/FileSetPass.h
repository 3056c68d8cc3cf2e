// What the file set's passes over many files share: the caller's handlers, told of each file
// done and of the gauge, the heap given back between files, and the texts of failures.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "fileset/dicomdir/TanDirRecSequence.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/memory/TaskAllocator.h"

namespace ORN_dicom {

// (total, number from 1, full path of the file)
using TFileDoneHandler = std::function<void(int32_t, int32_t, const char*)>;

// The file set's handlers as the pass runs (they are the file set's, read at each call).
struct TanPassHandlers {
  const TFileDoneHandler& onFileDone;
  const TProgressHandler& onProgress;
  platform::ITaskAllocator* allocator = nullptr;

  void FileDone(int32_t total, int32_t number, const std::string& path) const {
    if (onFileDone) onFileDone(total, number, path.c_str());
  }
  void Progress(int32_t position, int32_t maximum) const {
    if (onProgress) onProgress(0, position, maximum);
  }
  void Minimize() const {
    if (allocator != nullptr) allocator->HeapMinimize();
  }
};

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The text of the exception being handled, as a sentence: a standard exception's message, else
// (none, or an empty one) a fixed text.
inline std::string CaughtReason() {
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  if (text.empty()) text = "Unexpected exception";
  if (text.back() != '.') text += '.';
  return text;
}

// The failing call's system text (the last error, taken as the call failed), else the
// writer's own text.
inline std::string SystemReason(const std::string& writerText) {
  const uint32_t code = platform::GetLastError();
  const std::string text = code == 0 ? std::string() : platform::SystemMessage(code);
  return text.empty() ? writerText : text;
}

}  // namespace ORN_dicom
