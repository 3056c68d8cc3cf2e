// The film of a stack: the rendering engine writing the 300 CT slices of 512 x 512 as a
// Motion-JPEG AVI (quality 10000, 25 per second), against ffmpeg encoding the same 300
// pictures, given as PNG files, to a Motion-JPEG AVI at its finest quantiser in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"

namespace {

using Clock = std::chrono::steady_clock;
using ORN_engine::testing::EngineHarness;
namespace msg = ORN_image::engine_msg;
namespace fs = std::filesystem;
// Used for the file names, the export's end value and both frame rates, so it has to match the
// number of slices the script makes.
constexpr int kImages = 300;

std::string g_folder;
std::vector<std::string> g_files;
// Mean seconds per film, left by BM_EngineFilm for the ffmpeg benchmark; it stays 0 when that one
// failed or was filtered out, and the speedup counter is then left out.
double g_engineSeconds = 0;

void BM_EngineFilm(benchmark::State& state) {
  EngineHarness e;
  // The size request carries 511 in both the low and the high 16 bits: 511 + 511 * 65536 =
  // 33489407.
  if (!e.Start(g_files) || !e.WaitReady() || !e.Request(msg::kSize, 511 | (511 << 16), 0)) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const std::string film = g_folder + "/engine.avi";
  double seconds = 0;
  for (auto _ : state) {
    // The wait below looks at the last kAviExport message; one kept from the previous iteration,
    // with L at 300, would end it at once.
    e.Clear();
    msg::AviExportRequest request{};
    // The zeroed request and the bound of one less than the array keep the path NUL-terminated; a
    // longer path is cut.
    std::strncpy(request.Path, film.c_str(), sizeof request.Path - 1);
    request.Quality = 10000;
    request.FramesPerSecond = 25;
    platform::CopyDataStruct cds{msg::kAviExport, sizeof request, &request};
    const auto start = Clock::now();
    platform::SendMessage(e.Engine(), platform::kWmCopyData, platform::WParam(e.Panel()), platform::LParam(&cds));
    // Ends on a negative L or on 300; values between are passed over as the export goes on.
    const bool done = platform::testing::PumpUntil(
        [&] {
          const auto* last = e.Last(msg::kAviExport);
          return last != nullptr && (last->L < 0 || last->L == kImages);
        },
        300000);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    // A negative L also ends the wait with done true, so L is tested again; after a timeout the
    // short circuit keeps a null Last from being read.
    if (!done || e.Last(msg::kAviExport)->L != kImages) {
      state.SkipWithError("the film was not written");
      return;
    }
  }
  // Three films in 6 s give 2 s a film and 150 frames per second.
  g_engineSeconds = seconds / double(state.iterations());
  state.counters["frames_per_s"] = kImages / g_engineSeconds;
  state.counters["bytes"] = double(fs::file_size(film));
}
BENCHMARK(BM_EngineFilm)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegMjpegFromPng(benchmark::State& state) {
  const std::string pngs = g_folder + "/png";
  // Made once and outside the timed part, so the conversion doesn't count against ffmpeg.
  if (!fs::exists(pngs)) {
    const std::string make = "/usr/bin/python3 " + std::string(FILM_BENCH_DIR) + "/write_pngs.py " + g_folder + " " + pngs;
    if (std::system(make.c_str()) != 0) {
      state.SkipWithError("the PNG files could not be made");
      return;
    }
  }
  // -y lets each iteration overwrite the film of the one before without a prompt.
  const std::string command = "ffmpeg -v error -y -framerate 25 -i " + pngs + "/%03d.png -c:v mjpeg -q:v 1 -pix_fmt yuvj420p " +
                              g_folder + "/ffmpeg.avi";
  double seconds = 0;
  for (auto _ : state) {
    // The time includes starting the shell and ffmpeg and decoding the PNG files.
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const double perRun = seconds / double(state.iterations());
  state.counters["frames_per_s"] = kImages / perRun;
  state.counters["bytes"] = double(fs::file_size(g_folder + "/ffmpeg.avi"));
  // Above 1: the engine writes the film faster than ffmpeg encodes the same pictures.
  if (g_engineSeconds > 0) state.counters["engine_speedup"] = perRun / g_engineSeconds;
}
// Registered after BM_EngineFilm, since benchmarks run in that order and this one reads
// g_engineSeconds.
BENCHMARK(BM_FfmpegMjpegFromPng)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::Application app(argc, argv, false);
  // The process id keeps runs going on at the same time in separate folders.
  g_folder = (fs::temp_directory_path() / ("film-bench-" + std::to_string(platform::CurrentProcessId()))).string();
  const std::string make = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/make_stacks.py --bench " + g_folder;
  if (std::system(make.c_str()) != 0) return 1;
  for (int i = 0; i < kImages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/ct%03d.dcm", i);
    g_files.push_back(g_folder + name);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_folder);
  return 0;
}
