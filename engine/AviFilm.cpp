#include "engine/AviFilm.h"

#include <algorithm>
#include <cstdio>

#include "platform/com/Library.h"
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
  scratch_ = path + "." + std::to_string(platform::CurrentProcessId()) + ".part";
  width_ = width;
  height_ = height;
  frames_ = 0;
  char error[kErrorSize] = {};
  encoder_ = Encoder().Open(scratch_.c_str(), path.c_str(), width, height, fps, QuantiserOf(quality), error, kErrorSize);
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
  if (std::rename(scratch_.c_str(), path_.c_str()) != 0) {
    error_ = "cannot name the film " + path_;
    std::remove(scratch_.c_str());
    scratch_.clear();
    return false;
  }
  scratch_.clear();
  return true;
}

void AviFilm::CloseEncoder() {
  if (encoder_ != nullptr) Encoder().Close(encoder_);
  encoder_ = nullptr;
}

void AviFilm::Abandon() {
  CloseEncoder();
  if (!scratch_.empty()) std::remove(scratch_.c_str());
  scratch_.clear();
}

}  // namespace ORN_engine
