// screen_counter <x> <y> <w> <h> <quiet ms> <limit s>: samples that region of the X screen
// (XShm) as fast as the server gives it, at most once a millisecond, and counts the distinct
// pictures shown: a sample whose contents differ from the one before is a new picture. It
// starts counting at the first change and ends after <quiet ms> without one (or after
// <limit s>), then prints "pictures N seconds S samples M" (S from the first change to the
// last).
#include "bench/engine_screen/ShmScreen.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
uint64_t Hash(const XImage* image) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < image->height; y += 2) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; x += 2) h = (h ^ (row[x] & 0xFFFFFF)) * 1099511628211ull;
  }
  return h;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: screen_counter x y w h quiet_ms limit_s\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  const int quietMs = std::atoi(argv[5]), limitS = std::atoi(argv[6]);
  ShmScreen screen;
  if (const int failed = screen.Open(x, y, w, h)) return failed;
  XImage* image = screen.image;
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::printf("counting\n");
  std::fflush(stdout);
  screen.Grab();
  uint64_t last = Hash(image);
  long pictures = 0, samples = 0;
  clock::time_point first{}, latest{}, lastSample = clock::now();
  for (;;) {
    // A sample a millisecond at most: a picture shown for less was not seen by anyone, and
    // sampling without a pause kept the X server copying for the counter more than for the
    // programs measured.
    std::this_thread::sleep_until(lastSample + std::chrono::milliseconds(1));
    lastSample = clock::now();
    screen.Grab();
    ++samples;
    const auto now = clock::now();
    const uint64_t hash = Hash(image);
    if (hash != last) {
      if (pictures == 0) first = now;
      ++pictures;
      latest = now;
      last = hash;
    }
    if (pictures > 0 && now - latest > std::chrono::milliseconds(quietMs)) break;
    if (now - start > std::chrono::seconds(limitS)) break;
  }
  const double seconds = pictures > 1 ? std::chrono::duration<double>(latest - first).count() : 0;
  std::printf("pictures %ld seconds %.3f samples %ld\n", pictures, seconds, samples);
  return 0;
}
