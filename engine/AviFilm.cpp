#include "engine/AviFilm.h"

#include <algorithm>
#include <vector>

#include "platform/files/SafeFileWrite.h"
#include "platform/com/Library.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"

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

// The reason of the last failed call, without the system text's line end.
std::string LastReason() {
  std::string reason = platform::SystemMessage(platform::GetLastError());
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason.empty() ? std::string() : ": " + reason;
}

}  // namespace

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
  // An unnamed temporary in the film's folder (SafeFileWrite), which the encoder fills by name.
  temporary_ = std::make_unique<platform::SafeFileWrite>(path);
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
