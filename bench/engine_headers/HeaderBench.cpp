// The engine's start-up reading of a stack's image headers: the first header of the process
// (which loads the data dictionary), then every header of the stack on 1 to 8 threads, as the
// engine reads them in batches. The files are those under ENGINE_HEADERS_BENCH_DIR, else the
// 300 CT images of $VISTREL_BENCH_CACHE/ct300set (bench/vistrel/run_bench.sh makes them), in
// name order. Items are headers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/StackImage.h"

namespace {

const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    std::string dir;
    if (const char* d = std::getenv("ENGINE_HEADERS_BENCH_DIR")) {
      dir = d;
    } else {
      const char* cache = std::getenv("VISTREL_BENCH_CACHE");
      const char* home = std::getenv("HOME");
      dir = cache != nullptr ? std::string(cache) : std::string(home != nullptr ? home : ".") + "/.cache/vistrel-bench";
      dir += "/ct300set/BENCH1";
    }
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

// Runs first: the process's first header, the data dictionary's loading included.
void BM_FirstHeader(benchmark::State& state) {
  if (Files().empty()) return state.SkipWithError("no files (ENGINE_HEADERS_BENCH_DIR)");
  for (auto _ : state) {
    const ORN_engine::ImageHeader h = ORN_engine::ReadImageHeader(Files()[0], 0);
    if (!h.Error.empty()) return state.SkipWithError(h.Error.c_str());
  }
}
BENCHMARK(BM_FirstHeader)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadHeaders(benchmark::State& state) {
  const std::vector<std::string>& files = Files();
  if (files.empty()) return state.SkipWithError("no files (ENGINE_HEADERS_BENCH_DIR)");
  std::vector<ORN_engine::ImageHeader> headers(files.size());
  for (auto _ : state) {
    ORN_engine::ReadImageHeaders(files, {}, 0, files.size(), headers.data(), int(state.range(0)));
    benchmark::DoNotOptimize(headers.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * files.size()));
}
BENCHMARK(BM_ReadHeaders)->ArgName("threads")->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
