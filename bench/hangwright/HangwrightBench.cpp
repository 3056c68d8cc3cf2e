// The engine's own share of laying out a study of 8 stacks: Hangwright.dll loaded by path, a
// protocol of a current and a prior CT in 2 x 4 cells with window, zoom, information and link,
// over a file set and a display that answer at once. What the program adds (loading the stacks
// into the cells) is not in these figures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "components/hangwright/HangwrightInterface.h"
#include "components/hangwright/tests/FakeCallbacks.h"
#include "platform/com/ComClient.h"
#include "platform/com/Library.h"

namespace {

using namespace hangwright_fakes;

struct Setting {
  FakeFileSet files;
  FakeDisplay display;
  std::unique_ptr<platform::com::ComClient<IHangingProtocolMachine>> client;
  std::filesystem::path file;

  Setting() {
    for (int i = 0; i < 8; ++i) {
      const std::string current = "current-" + std::to_string(i), prior = "prior-" + std::to_string(i);
      files.studies["1.1"].push_back(current);
      files.studies["1.2"].push_back(prior);
      files.stacks[current] = files.stacks[prior] = {"CT", "CHEST ", "CT THORAX", 0, std::nullopt};
    }
    files.related[{"0-1.1", 1, 1, 8}] = {"1.2"};
    std::string cells;
    for (int i = 0; i < 8; ++i)
      cells += "<DisplaySet imageSet='" + std::string(i < 4 ? "current" : "prior") + "' row='" +
               std::to_string(i / 4 + 1) + "' column='" + std::to_string(i % 4 + 1) +
               "'><Modality>CT</Modality><WindowLevel centre='40' width='400'/><Zoom factor='fit'/>"
               "<Information/><Link/></DisplaySet>";
    file = std::filesystem::temp_directory_path() / ("bench_hangwright_" + std::to_string(std::random_device{}()));
    std::ofstream(file) << "<HangingProtocols><Protocol name='CT'><Select><Modality>CT</Modality></Select>"
                           "<ImageSet name='current'/><ImageSet name='prior' by='position' from='1' span='1'/>"
                           "<Layout rows='2' columns='4'/>" +
                               cells + "</Protocol></HangingProtocols>";
    client = std::make_unique<platform::com::ComClient<IHangingProtocolMachine>>(
        nullptr, CLSID_Hangwright, IID_IHangingProtocolMachine, platform::ProgramFolder() + kHangwrightFileName);
    if (!client->Get() || client->Get()->Initialize(file.string().c_str(), &files, &display) != Ok ||
        client->Get()->AddStudy("0-1.1") != Ok)
      throw std::runtime_error("Hangwright.dll did not start");
  }
  ~Setting() {
    client.reset();
    std::filesystem::remove(file);
  }
};

Setting& Shared() {
  static Setting setting;
  return setting;
}

void ApplyProtocolToEightStacks(benchmark::State& state) {
  Setting& setting = Shared();
  for (auto _ : state) {
    setting.display.log.clear();
    if (setting.client->Get()->ApplyProtocol("0-1.1", 0) != Ok) state.SkipWithError("not applied");
  }
  state.counters["commands"] = static_cast<double>(setting.display.log.size());
}
BENCHMARK(ApplyProtocolToEightStacks)->Unit(benchmark::kMicrosecond);

void ProtocolNamesOfAStudy(benchmark::State& state) {
  Setting& setting = Shared();
  for (auto _ : state) {
    uint32_t count = 0;
    wchar_t* names = nullptr;
    setting.client->Get()->GetProtocolNames("0-1.1", &count, &names);
    setting.client->Get()->FreeBuffer(names);
  }
}
BENCHMARK(ProtocolNamesOfAStudy)->Unit(benchmark::kMicrosecond);

// The program's search for the first protocol of each stack placed by hand.
void ProtocolForEachOfEightStacks(benchmark::State& state) {
  Setting& setting = Shared();
  void* second = nullptr;
  setting.client->Get()->QueryInterface(IID_IHangingProtocolMachine2, &second);
  auto* engine = static_cast<IHangingProtocolMachine2*>(second);
  for (auto _ : state)
    for (int i = 0; i < 8; ++i)
      benchmark::DoNotOptimize(engine->IsProtocolForStack(("current-" + std::to_string(i)).c_str(), "0-1.1", 0));
  engine->Release();
}
BENCHMARK(ProtocolForEachOfEightStacks)->Unit(benchmark::kMicrosecond);

}  // namespace
