// The engine's reconstruction mode on a volume of 300 CT slices of 512 x 512: the time from the
// start code to the first reconstructed picture, pictures per second while the position drag
// moves the plane (single plane and a 10 mm maximum-intensity slab), the engine's peak memory
// against the volume's size; beside it, in the same run, scipy reformatting the same volume.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"

namespace {

using Clock = std::chrono::steady_clock;
using ORN_engine::testing::EngineHarness;
namespace msg = ORN_image::engine_msg;
constexpr int kSlices = 300;
constexpr double kVolumeMiB = kSlices * 512.0 * 512.0 * 2 / (1024 * 1024);

std::string g_folder;
std::vector<std::string> g_files;

double PeakKiB(uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  return 0;
}

bool Open(EngineHarness& e) {
  return e.Start(g_files) && e.WaitReady() && e.Request(msg::kSize, 511 | (511 << 16), 0) &&
         platform::testing::PumpUntil([&] { return e.Frames() > 0; });
}

// Posts a request and waits for the picture it draws.
bool Drawn(EngineHarness& e, uint32_t m, platform::WParam w, platform::LParam l) {
  const uint64_t frames = e.Frames();
  platform::PostMessage(e.Engine(), m, w, l);
  return platform::testing::PumpUntil([&] { return e.Frames() > frames; }, 60000);
}

void BM_EnterReconstruction(benchmark::State& state) {
  double ms = 0, peak = 0;
  for (auto _ : state) {
    EngineHarness e;
    if (!Open(e)) {
      state.SkipWithError("the engine did not start");
      return;
    }
    const auto start = Clock::now();
    if (!Drawn(e, msg::kStartReconstruction2, 0, 0)) {
      state.SkipWithError("no reconstruction");
      return;
    }
    ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    peak = PeakKiB(e.Launcher().ChildProcessId()) / 1024.0;
  }
  state.counters["enter_ms"] = ms / double(state.iterations());
  state.counters["engine_peak_MiB"] = peak;
  state.counters["peak_per_volume"] = peak / kVolumeMiB;
}
BENCHMARK(BM_EnterReconstruction)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The position drag, one move per picture; thickness 0 or a 10 mm slab (the thickness drag).
void PositionDrag(benchmark::State& state, int thicknessPixels, uint32_t projection) {
  EngineHarness e;
  if (!Open(e) || !Drawn(e, msg::kStartReconstruction2, 0, 0) || !e.Request(projection, 0, 0)) {
    state.SkipWithError("no reconstruction");
    return;
  }
  if (thicknessPixels != 0) {
    e.Request(msg::kMprThickness, 0, 0);
    e.Request(msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(256, 256));
    e.Request(msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(256, 256 - thicknessPixels));
    e.Request(msg::kWmLButtonUp, 0, msg::PackPoint(256, 256 - thicknessPixels));
  }
  e.Request(msg::kMprPosition, 0, 0);
  e.Request(msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(256, 256));
  double seconds = 0;
  int pictures = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 1; i <= 100; ++i) Drawn(e, msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(256, 256 + (i % 50) - 25));
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    pictures += 100;
  }
  state.counters["pictures_per_s"] = pictures / seconds;
}
void BM_PositionDragPlane(benchmark::State& state) { PositionDrag(state, 0, msg::kProjectionMaximum); }
void BM_PositionDragMip10mm(benchmark::State& state) { PositionDrag(state, 20, msg::kProjectionMaximum); }
BENCHMARK(BM_PositionDragPlane)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PositionDragMip10mm)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: scipy's trilinear reformat of the same volume, a coronal plane and a 10 mm MIP.
void BM_ScipyReformat(benchmark::State& state) {
  const std::string answer = g_folder + ".scipy";
  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_BENCH_DIR) + "/mpr_reformat.py " + g_folder +
                              "/big > " + answer;
  double load = 0, plane = 0, mip = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0 || !(std::ifstream(answer) >> load >> plane >> mip)) {
      state.SkipWithError("python3 with scipy did not run");
      return;
    }
  }
  state.counters["load_ms"] = load * 1000;
  state.counters["plane_per_s"] = 1 / plane;
  state.counters["mip10_per_s"] = 1 / mip;
}
BENCHMARK(BM_ScipyReformat)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::Application app(argc, argv, false);
  g_folder = (std::filesystem::temp_directory_path() / ("engine-mpr-bench-" + std::to_string(platform::CurrentProcessId()))).string();
  const std::string make = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/make_volume.py " + g_folder +
                           " --big " + std::to_string(kSlices);
  if (std::system(make.c_str()) != 0) return 1;
  for (const auto& f : std::filesystem::directory_iterator(g_folder + "/big")) g_files.push_back(f.path().string());
  std::sort(g_files.begin(), g_files.end());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_folder);
  std::filesystem::remove(g_folder + ".scipy");  // the peer's answer, beside the folder
  return 0;
}
