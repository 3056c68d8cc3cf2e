#include "engine/AviFilm.h"

#include <algorithm>
#include <vector>

#include "base/files/FolderScan.h"
#include "dicom/io/file/TanTemporaryTarget.h"
#include "platform/com/Library.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/process/Process.h"

namespace ORN_engine {

namespace {

// The encoder module's entry points, loaded once for the process; all null when the module or
// one of them is missing.
struct EncoderModule {
  AviEncoderOpenFn Open = nullptr;
  AviEncoderAddFn Add = nullptr;
  AviEncoderFinishFn Finish = nullptr;
  AviEncoderCloseFn Close = nullptr;

  EncoderModule() {
    platform::ModuleHandle module = platform::LoadModule("PixtraneAvi.so");
    if (module == nullptr) return;
    Open = reinterpret_cast<AviEncoderOpenFn>(platform::ModuleSymbol(module, "AviEncoderOpen"));
    Add = reinterpret_cast<AviEncoderAddFn>(platform::ModuleSymbol(module, "AviEncoderAdd"));
    Finish = reinterpret_cast<AviEncoderFinishFn>(platform::ModuleSymbol(module, "AviEncoderFinish"));
    Close = reinterpret_cast<AviEncoderCloseFn>(platform::ModuleSymbol(module, "AviEncoderClose"));
    if (!Open || !Add || !Finish || !Close) Open = nullptr;  // kept loaded: nothing else holds it
  }
  bool Usable() const { return Open != nullptr; }
};

const EncoderModule& Encoder() {
  static const EncoderModule module;
  return module;
}

constexpr uint32_t kErrorSize = 512;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The reason of the last failed call, without the system text's line end.
std::string LastReason() {
  std::string reason = platform::SystemMessage(platform::GetLastError());
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason.empty() ? std::string() : ": " + reason;
}

// The process id in a scratch name of the earlier naming, "<film>.avi.<pid>.part" (the
// extension in any case); 0 for any other name.
uint32_t FormerScratchProcess(const std::string& name) {
  constexpr size_t kPart = 5;  // ".part"
  if (name.size() <= kPart || name.compare(name.size() - kPart, kPart, ".part") != 0) return 0;
  const std::string stem = name.substr(0, name.size() - kPart);
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot < 5 || stem.size() - dot - 1 > 10 || stem.size() == dot + 1) return 0;
  std::string extension = stem.substr(dot - 4, 4);
  for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (extension != ".avi") return 0;
  uint64_t pid = 0;
  for (size_t i = dot + 1; i < stem.size(); ++i) {
    if (stem[i] < '0' || stem[i] > '9') return 0;
    pid = pid * 10 + uint64_t(stem[i] - '0');
  }
  return pid > 0xFFFFFFFFull ? 0 : uint32_t(pid);
}

}  // namespace

int AviFilm::RemoveFormerScratchFiles(const std::string& folder) {
  const std::string base = folder.empty() ? std::string("./") : folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> stale;
  ORN_std::FolderScan::Files(base, "*.part", false, [&](const std::string&, const ORN_std::FolderEntry& entry) {
    // A link, a device or a FIFO of that name is none of ours.
    if (entry.attributes & (platform::attr::ReparsePoint | platform::attr::Device)) return;
    const uint32_t pid = FormerScratchProcess(entry.name);
    if (pid != 0 && !platform::ProcessExists(pid)) stale.push_back(entry.name);
  });
  int removed = 0;
  for (const std::string& name : stale) removed += platform::DeleteFile(base + name) ? 1 : 0;
  return removed;
}

AviFilm::AviFilm() = default;
AviFilm::~AviFilm() { Abandon(); }

int AviFilm::QuantiserOf(int quality) {
  quality = std::clamp(quality, 100, 10000);
  if (quality >= 10000) return 1;
  // 100 (quality 1) gives 31, 9900 (quality 99) gives 2.
  return std::clamp(31 - (quality - 100) * 29 / 9800, 2, 31);
}

bool AviFilm::Fail(const std::string& what) {
  error_ = what;
  Abandon();
  return false;
}

bool AviFilm::Open(const std::string& path, int width, int height, int fps, int quality) {
  Abandon();
  error_.clear();
  if (path.empty() || width < 16 || height < 16 || width > 8192 || height > 8192 || (width | height) & 1 || fps < 1 ||
      fps > 50)
    return Fail("invalid film settings");
  if (!Encoder().Usable()) return Fail("no AVI encoder (PixtraneAvi.so)");
  path_ = path;
  width_ = width;
  height_ = height;
  frames_ = 0;
  RemoveFormerScratchFiles(FolderOf(path));
  // Made new (never through a link); the encoder then fills it by name. Making it also cleans
  // the folder of the temporaries whose writers have ended.
  temporary_ = std::make_unique<ORN_dicom::TanTemporaryTarget>(path);
  if (!temporary_->CreateClosed()) return Fail("cannot write " + path + LastReason());
  char error[kErrorSize] = {};
  encoder_ = Encoder().Open(temporary_->Name().c_str(), path.c_str(), width, height, fps, QuantiserOf(quality), error,
                            kErrorSize);
  if (encoder_ == nullptr) return Fail(error);
  return true;
}

bool AviFilm::Add(const uint32_t* pixels) {
  if (encoder_ == nullptr || pixels == nullptr) return false;
  char error[kErrorSize] = {};
  if (!Encoder().Add(encoder_, pixels, error, kErrorSize)) return Fail(error);
  ++frames_;
  return true;
}

bool AviFilm::Finish() {
  if (encoder_ == nullptr) return false;
  char error[kErrorSize] = {};
  if (!Encoder().Finish(encoder_, error, kErrorSize)) return Fail(error);
  CloseEncoder();
  // Flushed to the disk, then renamed over the target; on failure the temporary is removed.
  const bool committed = temporary_->Commit();
  if (!committed) error_ = "cannot write the film " + path_ + LastReason();
  temporary_.reset();
  return committed;
}

void AviFilm::CloseEncoder() {
  if (encoder_ != nullptr) Encoder().Close(encoder_);
  encoder_ = nullptr;
}

void AviFilm::Abandon() {
  CloseEncoder();
  temporary_.reset();  // removes what was written
}

}  // namespace ORN_engine
