// The engine's reconstruction mode on a volume of 300 CT slices of 512 x 512: the time from the
// start code to the first reconstructed picture, pictures per second while the position drag
// moves the plane (single plane and a 10 mm maximum-intensity slab), the engine's peak memory
// against the volume's size; the time of one picture in this process (plane, 10 mm and 30 mm
// slabs at 1600 x 1000); beside it, in the same run, scipy reformatting the same volume.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"
#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/vcl/EventWait.h"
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

bool Open(EngineHarness& e, int width = 512, int height = 512) {
  return e.Start(g_files) && e.WaitReady() &&
         e.Request(msg::kSize, platform::WParam((width - 1) | ((height - 1) << 16)), 0) &&
         platform::testing::PumpUntil([&] { return e.Frames() > 0; });
}

// Posts a request and waits for the picture it draws: asleep until the picture's notice comes
// (the tests' PumpUntil rests a millisecond between looks, which the drag's rate measured).
bool Drawn(EngineHarness& e, uint32_t m, platform::WParam w, platform::LParam l) {
  const uint64_t frames = e.Frames();
  platform::PostMessage(e.Engine(), m, w, l);
  return HandleMessagesUntil([&] { return e.Frames() > frames; }, std::chrono::milliseconds(60000));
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

// The position drag, one move per picture; thickness 0 or a slab (the thickness drag, 0.5 mm
// a pixel), on a panel of 512 x 512 or of another size.
void PositionDrag(benchmark::State& state, int thicknessPixels, uint32_t projection, int width = 512,
                  int height = 512) {
  EngineHarness e;
  if (!Open(e, width, height) || !Drawn(e, msg::kStartReconstruction2, 0, 0) || !e.Request(projection, 0, 0)) {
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
// The same on a panel of 1600 x 1000 (the wheel bench's window): the plane, 10 and 30 mm MIP.
void BM_PositionDrag1600(benchmark::State& state) {
  PositionDrag(state, int(state.range(0)) * 2, msg::kProjectionMaximum, 1600, 1000);
}
BENCHMARK(BM_PositionDrag1600)->ArgName("mm")->Arg(0)->Arg(10)->Arg(30)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The volumes of BM_SlabPicture, each built once in this process as the engine builds it.
enum BenchVolumeKind { kField, kNoisyField, kChest };
constexpr double kNoiseHu = 15;

std::vector<std::string> ChestFiles() {
  const std::string folder = g_folder + "/chest";
  const std::string make = "/usr/bin/python3 " + std::string(ENGINE_BENCH_DIR) + "/../peers_screen/make_ct300.py " + folder;
  std::vector<std::string> files;
  if (std::system(make.c_str()) != 0) return files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder))
    if (f.is_regular_file()) files.push_back(f.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The bench's files (the smooth field), the same with Gaussian noise of kNoiseHu added to every
// voxel as a real scan has, or the chest phantom of the screen bench (make_ct300.py: flat
// regions, sharp edges).
const ORN_engine::mpr::Volume* BenchVolume(BenchVolumeKind kind) {
  static std::map<BenchVolumeKind, std::unique_ptr<ORN_engine::mpr::Volume>> volumes;
  std::unique_ptr<ORN_engine::mpr::Volume>& volume = volumes[kind];
  if (volume) return volume.get();
  const std::vector<std::string> files = kind == kChest ? ChestFiles() : g_files;
  std::vector<ORN_engine::ImageHeader> headers;
  for (const std::string& f : files) headers.push_back(ORN_engine::ReadImageHeader(f, 0));
  ORN_engine::mpr::VolumeGeometry g;
  std::string reason;
  if (!ORN_engine::mpr::CheckVolume(headers, g, reason)) return nullptr;
  volume = ORN_engine::mpr::Volume::Build(
      g, headers,
      [&](int index, std::string& error) {
        std::shared_ptr<ORN_engine::DecodedImage> image = ORN_engine::DecodeImage(headers[size_t(index)], error);
        if (!image || kind != kNoisyField) return image;
        // (The files' rescale slope is 1: the extremes move as the stored values do.)
        const auto [low, high] = std::minmax_element(image->Values.begin(), image->Values.end());
        const double below = image->Minimum - *low, above = image->Maximum - *high;
        std::mt19937 generator{uint32_t(index)};
        std::normal_distribution<double> gauss(0, kNoiseHu);
        for (int32_t& v : image->Values) v += int32_t(std::lround(gauss(generator)));
        const auto [noisyLow, noisyHigh] = std::minmax_element(image->Values.begin(), image->Values.end());
        image->Minimum = *noisyLow + below;
        image->Maximum = *noisyHigh + above;
        return image;
      },
      reason);
  return volume.get();
}

// One picture of 1600 x 1000 (the wheel bench's window) drawn in this process: a coronal
// plane, or a maximum-intensity slab of the argument's mm, fitted to the window; each picture
// moves the plane one step as the position drag does. The second: the plane's tilt (0 none; 1
// 10 degrees about its rows; 2 45 degrees about its rows, the oblique plane of the screen
// bench's drag; 3 that plane turned 15 degrees about its columns too, no voxel axis followed).
// The third: the volume (BenchVolumeKind: 0 the smooth field, 1 the field with noise, 2 the
// chest phantom).
void BM_SlabPicture(benchmark::State& state) {
  using namespace ORN_engine::mpr;
  const Volume* volume = BenchVolume(BenchVolumeKind(state.range(2)));
  if (!volume) {
    state.SkipWithError("no volume");
    return;
  }
  constexpr int kWidth = 1600, kHeight = 1000;
  std::vector<uint32_t> picture(size_t(kWidth) * kHeight);
  SlabView view;
  view.Right = {1, 0, 0};
  view.Down = {0, 0, -1};
  if (state.range(1) == 1) view.Down = Normalised({0, std::sin(10 * M_PI / 180), -std::cos(10 * M_PI / 180)});
  if (state.range(1) >= 2) view.Down = Normalised({0, 1, -1});
  if (state.range(1) == 3) {
    const double turn = 15 * M_PI / 180;
    view.Right = Normalised(std::cos(turn) * view.Right + std::sin(turn) * Cross(view.Right, view.Down));
  }
  view.Thickness = double(state.range(0));
  view.Kind = Projection::Maximum;
  int step = 0;
  const std::clock_t cpuStart = std::clock();  // the process's, every thread's
  for (auto _ : state) {
    view.Position = 0.7 * double(step++ % 50 - 25);
    RenderSlab(*volume, view, picture.data(), kWidth, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(picture.data());
  }
  state.counters["pictures_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Processor time of all threads a picture: what the machine's other work does not change.
  state.counters["cpu_ms"] = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC / double(state.iterations());
}
BENCHMARK(BM_SlabPicture)
    ->ArgsProduct({{0, 10, 30}, {0, 1}, {kField}})
    ->ArgsProduct({{10, 30}, {0}, {kNoisyField, kChest}})
    ->ArgsProduct({{0, 30}, {1}, {kChest}})
    ->ArgsProduct({{30}, {2, 3}, {kField}})
    ->ArgNames({"mm", "oblique", "volume"})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plane and the 30 mm maximum-intensity slab on planes of each kind, drawn in this process
// as a drag draws them (RenderSlab moving, a picture of 1600 x 1000 fitted to the window,
// moved one step each), the cases taking turns picture by picture so that the machine's other
// work falls on all alike; each case's ratio to the coronal plane (its picture time over
// theirs). Cases: the coronal plane and its slab (along the voxel axes), the oblique plane
// (tilted 45 degrees about its rows, as the OBLIQUE title shows it) and its slab, a plane
// tilted about both axes (the oblique plane turned 15 degrees about its columns, as the
// triangulation drag leaves it; no voxel axis followed) and its slab; then that plane's 30 mm
// average, weighted average and weighted maximum; then its 30 mm maximum and average at rest
// (the exact picture the drag's is replaced by once the moves stop). Argument: the volume
// (BenchVolumeKind).
struct SlabCase {
  const char* Name;
  ORN_engine::mpr::Vec3 Right, Down;
  double Thickness;
  ORN_engine::mpr::Projection Kind = ORN_engine::mpr::Projection::Maximum;
  bool Moving = true;
};
const std::vector<SlabCase>& SlabCases() {
  using ORN_engine::mpr::Vec3;
  static const std::vector<SlabCase> cases = [] {
    const Vec3 across{1, 0, 0}, feet{0, 0, -1}, obliqueDown = ORN_engine::mpr::Normalised({0, 1, -1});
    const double turn = 15 * M_PI / 180;
    const Vec3 turned = ORN_engine::mpr::Normalised(std::cos(turn) * across +
                                                    std::sin(turn) * ORN_engine::mpr::Cross(across, obliqueDown));
    return std::vector<SlabCase>{{"plane", across, feet, 0},          {"mip30", across, feet, 30},
                                 {"oblique", across, obliqueDown, 0},  {"oblique_mip30", across, obliqueDown, 30},
                                 {"twice", turned, obliqueDown, 0},    {"twice_mip30", turned, obliqueDown, 30},
                                 {"twice_avg30", turned, obliqueDown, 30, ORN_engine::mpr::Projection::Average},
                                 {"twice_wavg30", turned, obliqueDown, 30, ORN_engine::mpr::Projection::WeightedAverage},
                                 {"twice_wmip30", turned, obliqueDown, 30, ORN_engine::mpr::Projection::WeightedMaximum},
                                 {"twice_mip30_rest", turned, obliqueDown, 30, ORN_engine::mpr::Projection::Maximum, false},
                                 {"twice_avg30_rest", turned, obliqueDown, 30, ORN_engine::mpr::Projection::Average, false}};
  }();
  return cases;
}
constexpr int kRatioWidth = 1600, kRatioHeight = 1000;

void DrawCase(const ORN_engine::mpr::Volume& volume, const SlabCase& c, int step, uint32_t* picture) {
  using namespace ORN_engine::mpr;
  SlabView view;
  view.Right = c.Right;
  view.Down = c.Down;
  view.Thickness = c.Thickness;
  view.Kind = c.Kind;
  view.Position = 0.7 * double(step % 50 - 25);
  RenderSlab(volume, view, picture, kRatioWidth, 0, 0, kRatioWidth, kRatioHeight, c.Moving);
  benchmark::DoNotOptimize(picture);
}

// Each case's pictures, the cases taking turns; the medians and the ratios printed.
void BM_SlabRatios(benchmark::State& state) {
  using namespace ORN_engine::mpr;
  const Volume* volume = BenchVolume(BenchVolumeKind(state.range(0)));
  if (!volume) {
    state.SkipWithError("no volume");
    return;
  }
  constexpr int kRounds = 40;
  std::vector<uint32_t> picture(size_t(kRatioWidth) * kRatioHeight);
  const std::vector<SlabCase>& cases = SlabCases();
  const int count = int(cases.size());
  std::vector<std::vector<double>> real(cases.size()), cpu(cases.size());
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (int c = 0; c < count; ++c) {
        const std::clock_t cpuStart = std::clock();  // the process's, every thread's
        const auto start = Clock::now();
        DrawCase(*volume, cases[size_t(c)], round, picture.data());
        real[size_t(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu[size_t(c)].push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
      }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double planeReal = median(real[0]), planeCpu = median(cpu[0]);
  for (int c = 0; c < count; ++c) {
    const std::string name = cases[size_t(c)].Name;
    const double r = median(real[size_t(c)]), p = median(cpu[size_t(c)]);
    state.counters[name + "_ms"] = r;
    state.counters[name + "_cpu_ms"] = p;
    if (c != 0) state.counters[name + "_ratio"] = r > 0 ? planeReal / r : 0;
    if (c != 0) state.counters[name + "_cpu_ratio"] = p > 0 ? planeCpu / p : 0;
    std::printf("%-17s %8.2f ms %8.2f cpu ms  ratio to the plane %.2f (cpu %.2f)\n", cases[size_t(c)].Name, r, p,
                r > 0 ? planeReal / r : 0, p > 0 ? planeCpu / p : 0);
  }
}
BENCHMARK(BM_SlabRatios)->ArgName("volume")->Arg(kField)->Arg(kChest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One picture of one case of BM_SlabRatios (for an instruction count of one picture, e.g.
// valgrind --tool=callgrind, then the inclusive count of the rows' runs on the threads).
void BM_OneSlabPicture(benchmark::State& state) {
  const ORN_engine::mpr::Volume* volume = BenchVolume(BenchVolumeKind(state.range(1)));
  if (!volume) {
    state.SkipWithError("no volume");
    return;
  }
  std::vector<uint32_t> picture(size_t(kRatioWidth) * kRatioHeight);
  for (auto _ : state) DrawCase(*volume, SlabCases()[size_t(state.range(0))], 0, picture.data());
}
BENCHMARK(BM_OneSlabPicture)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {kField, kChest}})
    ->ArgNames({"case", "volume"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
