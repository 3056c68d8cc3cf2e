// screen_lit <x> <y> <w> <h> <level> <share> <limit s> [<below>]: samples that region of the X
// screen as fast as the server gives it (XShm) until more than <share> of its pixels are
// brighter than <level> (and, when <below> is given, darker than it: a grey picture told from a
// white list or dialog; all 0 to 1), then prints "lit <ms>": the wall clock of that sample in milliseconds
// since the epoch (a script subtracts its own start, date +%s%3N); "lit none" after <limit s>.
// It prints "watching" once it samples a region that is not lit (a picture still there from
// before is waited out), so a script can start the program then.
#include "bench/engine_screen/ShmScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// The share of pixels whose brightest channel is above `level` and below `below` (0 to 255).
double LitShare(const XImage* image, int level, int below) {
  long lit = 0;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      const uint32_t p = row[x];
      const int brightest = std::max({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
      lit += brightest > level && brightest < below;
    }
  }
  return double(lit) / (double(image->width) * image->height);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: screen_lit x y w h level share limit_s [below]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  const int level = int(std::atof(argv[5]) * 255);
  const double share = std::atof(argv[6]);
  const int limitS = std::atoi(argv[7]);
  const int below = argc > 8 ? int(std::atof(argv[8]) * 255) : 256;
  ShmScreen screen;
  if (const int failed = screen.Open(x, y, w, h)) return failed;
  XImage* image = screen.image;
  // A picture still there from before (a program that just ended) is waited out first.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitS);
  do screen.Grab();
  while (LitShare(image, level, below) > share && std::chrono::steady_clock::now() < until);
  std::printf("watching\n");
  std::fflush(stdout);
  bool found = false;
  long long litMs = 0;
  while (std::chrono::steady_clock::now() < until) {
    screen.Grab();
    if (LitShare(image, level, below) > share) {
      litMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
      found = true;
      break;
    }
  }
  if (found) std::printf("lit %lld\n", litMs);
  else std::printf("lit none\n");
  return 0;
}
