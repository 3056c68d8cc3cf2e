// An AVI film of Motion-JPEG frames written through the encoder module PixtraneAvi.so
// (libavformat and libavcodec), loaded with the first film. The frames go to a writer's
// temporary beside the target (its name carries this process's id), which is flushed and
// renamed over the target only when the film is finished: a film that is abandoned or fails
// leaves no file behind, a file that was already at the target stays until the new film is
// whole, and a link at the target is replaced, never written through. A new film removes the
// temporaries that films of ended processes left in its folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/AviEncoder.h"

namespace platform {
class SafeFileWrite;
}

namespace ORN_engine {

class AviFilm {
 public:
  AviFilm();
  ~AviFilm();  // abandons an unfinished film
  AviFilm(const AviFilm&) = delete;
  AviFilm& operator=(const AviFilm&) = delete;

  // Frames of width x height (even, from 16 to 8192) at fps (1 to 50); quality 1 to 10000,
  // where 10000 is the finest quantiser. False with Error() when the film cannot be begun.
  bool Open(const std::string& path, int width, int height, int fps, int quality);
  // One frame of 0xAARRGGBB pixels, rows top-down, Width() pixels each.
  bool Add(const uint32_t* pixels);
  // Writes the index and gives the film its name.
  bool Finish();
  // Stops and removes what was written.
  void Abandon();

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Error() const { return error_; }
  // The quantiser a quality maps to: 1 (finest) at 10000, up to 31 at 100.
  static int QuantiserOf(int quality);

 private:
  bool Fail(const std::string& what);
  void CloseEncoder();

  AviEncoder* encoder_ = nullptr;
  std::unique_ptr<platform::SafeFileWrite> temporary_;
  std::string path_, error_;
  int width_ = 0, height_ = 0;
  int64_t frames_ = 0;
};

}  // namespace ORN_engine
