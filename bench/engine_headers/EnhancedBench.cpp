// The engine's start-up reading of the frames of one enhanced multi-frame CT: every frame of
// the file is an image of the stack (as the workstation lists an enhanced series), read as the
// engine reads them: batches of 64 images through ReadImageHeaders on 1 or 4 threads, the files
// kept from batch to batch (HeaderFiles) where the engine has them. The file
// is made here: 16 x 16 frames, a Shared Functional Groups item (pixel measures, plane
// orientation, pixel value transformation) and one Per-frame Functional Groups item per frame
// (plane position, frame VOI LUT), sequences and items of undefined length, in a folder of its
// own under the temporary folder that goes with the program. Items are frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/StackImage.h"

namespace {

void Put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, uint16_t(v & 0xFFFF));
  Put16(s, uint16_t(v >> 16));
}

// One explicit-VR little-endian element; texts are padded to even length (UIDs with NUL).
std::string Element(uint16_t group, uint16_t element, const std::string& vr, std::string value) {
  if (value.size() % 2 != 0) value += vr == "UI" || vr == "OB" ? '\0' : ' ';
  std::string s;
  Put16(s, group);
  Put16(s, element);
  s += vr;
  if (vr == "OB" || vr == "OW" || vr == "UN" || vr == "UT") {
    Put16(s, 0);
    Put32(s, uint32_t(value.size()));
  } else {
    Put16(s, uint16_t(value.size()));
  }
  return s + value;
}
std::string UShort(uint16_t group, uint16_t element, uint16_t v) {
  std::string value;
  Put16(value, v);
  return Element(group, element, "US", value);
}
// A sequence of undefined length whose items (of undefined length) hold the given elements.
std::string Sequence(uint16_t group, uint16_t element, const std::vector<std::string>& items) {
  std::string s;
  Put16(s, group);
  Put16(s, element);
  s += "SQ";
  Put16(s, 0);
  Put32(s, 0xFFFFFFFFu);
  for (const std::string& item : items) {
    Put16(s, 0xFFFE), Put16(s, 0xE000), Put32(s, 0xFFFFFFFFu);
    s += item;
    Put16(s, 0xFFFE), Put16(s, 0xE00D), Put32(s, 0);
  }
  Put16(s, 0xFFFE), Put16(s, 0xE0DD), Put32(s, 0);
  return s;
}

constexpr uint16_t kSide = 16;

std::string EnhancedCt(int frames) {
  const std::string sopClass = "1.2.840.10008.5.1.4.1.1.2.1", instance = "1.2.826.0.1.3680043.2.1125.88." + std::to_string(frames);
  std::string meta = Element(0x0002, 0x0001, "OB", std::string("\0\1", 2)) + Element(0x0002, 0x0002, "UI", sopClass) +
                     Element(0x0002, 0x0003, "UI", instance) + Element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  std::string groupLength;
  Put32(groupLength, uint32_t(meta.size()));
  std::string file(128, '\0');
  file += "DICM" + Element(0x0002, 0x0000, "UL", groupLength) + meta;
  file += Element(0x0008, 0x0016, "UI", sopClass) + Element(0x0008, 0x0018, "UI", instance) +
          Element(0x0008, 0x0060, "CS", "CT") + Element(0x0010, 0x0010, "PN", "Bench^Enhanced") +
          Element(0x0010, 0x0020, "LO", "E88") + Element(0x0020, 0x000D, "UI", "1.2.826.0.1.3680043.2.1125.88.1") +
          Element(0x0020, 0x000E, "UI", "1.2.826.0.1.3680043.2.1125.88.2") + Element(0x0020, 0x0013, "IS", "1") +
          Element(0x0020, 0x0052, "UI", "1.2.826.0.1.3680043.2.1125.88.3") + UShort(0x0028, 0x0002, 1) +
          Element(0x0028, 0x0004, "CS", "MONOCHROME2") + Element(0x0028, 0x0008, "IS", std::to_string(frames)) +
          UShort(0x0028, 0x0010, kSide) + UShort(0x0028, 0x0011, kSide) + UShort(0x0028, 0x0100, 16) +
          UShort(0x0028, 0x0101, 12) + UShort(0x0028, 0x0102, 11) + UShort(0x0028, 0x0103, 0);
  const std::string shared =
      Sequence(0x0020, 0x9116, {Element(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0")}) +
      Sequence(0x0028, 0x9110, {Element(0x0018, 0x0050, "DS", "1.25") + Element(0x0028, 0x0030, "DS", "0.7\\0.7")}) +
      Sequence(0x0028, 0x9145, {Element(0x0028, 0x1052, "DS", "-1024") + Element(0x0028, 0x1053, "DS", "1") +
                                Element(0x0028, 0x1054, "LO", "HU")});
  file += Sequence(0x5200, 0x9229, {shared});
  std::vector<std::string> perFrame;
  for (int i = 0; i < frames; ++i)
    perFrame.push_back(Sequence(0x0020, 0x9113, {Element(0x0020, 0x0032, "DS", "0\\0\\" + std::to_string(1.25 * i))}) +
                       Sequence(0x0028, 0x9132, {Element(0x0028, 0x1050, "DS", std::to_string(40 + i % 7)) +
                                                 Element(0x0028, 0x1051, "DS", "400")}));
  file += Sequence(0x5200, 0x9230, perFrame);
  file += Element(0x7FE0, 0x0010, "OW", std::string(size_t(frames) * kSide * kSide * 2, '\0'));
  return file;
}

// The folder of the files, made once and removed with the files this program wrote into it.
class Files {
 public:
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vistrel-bench-enhanced-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  ~Files() {
    std::error_code ec;
    for (const auto& [frames, path] : made_) std::filesystem::remove(path, ec);
    if (!folder_.empty()) std::filesystem::remove(folder_, ec);
  }
  // The file of `frames` frames; empty when it could not be written.
  std::string Of(int frames) {
    if (folder_.empty()) return {};
    auto it = made_.find(frames);
    if (it != made_.end()) return it->second;
    const std::string path = folder_ + "/ct" + std::to_string(frames) + ".dcm";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = EnhancedCt(frames);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    made_[frames] = path;
    return out.good() ? path : std::string();
  }

 private:
  std::string folder_;
  std::map<int, std::string> made_;
};

// The machine's load as the run starts, in the run's context lines.
[[maybe_unused]] const bool kLoadNoted = [] {
  std::ifstream in("/proc/loadavg");
  std::string load;
  std::getline(in, load);
  benchmark::AddCustomContext("loadavg", load);
  return true;
}();

Files& Made() {
  static Files files;
  return files;
}

void BM_EnhancedFrames(benchmark::State& state) {
  const int frames = int(state.range(0));
  const int threads = int(state.range(1));
  const std::string path = Made().Of(frames);
  if (path.empty()) return state.SkipWithError("cannot write the enhanced file");
  const std::vector<std::string> paths(static_cast<size_t>(frames), path);
  std::vector<int32_t> indexes(static_cast<size_t>(frames));
  std::iota(indexes.begin(), indexes.end(), 0);
  std::vector<ORN_engine::ImageHeader> headers(static_cast<size_t>(frames));
  for (auto _ : state) {
    ORN_engine::HeaderFiles files;  // kept from batch to batch, as the engine keeps them
    for (size_t first = 0; first < size_t(frames);)
      first += ORN_engine::ReadImageHeaders(paths, indexes, first, std::min<size_t>(64, size_t(frames) - first),
                                            &headers[first], threads,
                                            std::chrono::steady_clock::time_point::max(), &files);
    benchmark::DoNotOptimize(headers.data());
  }
  const ORN_engine::ImageHeader& last = headers.back();
  if (!last.Error.empty()) return state.SkipWithError(last.Error.c_str());
  if (last.Position[2] != 1.25 * (frames - 1)) return state.SkipWithError("the last frame's position is wrong");
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(BM_EnhancedFrames)
    ->ArgNames({"frames", "threads"})
    ->ArgsProduct({{500, 1000, 2000}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
