// The tag grid on a data set of n text elements and a sequence of n / 10 items of two
// elements each, built in memory: showing it (walk, fill, fit) and sorting by a header click.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "dicom/elements/element/ElementClasses.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "viewer/tagviewer/TfrmDicomGrid.h"

namespace {

namespace dde = ORN_dicom::dde;
namespace vr = ORN_dicom::vr;

ORN_dicom::iDDE* Text(uint16_t group, uint16_t element, const std::string& text) {
  return new dde::ShortText(group, element, vr::LO, text.data(), uint32_t(text.size()));
}

std::unique_ptr<ORN_dicom::TanDicomFileObject> MakeFile(int n) {
  auto file = std::make_unique<ORN_dicom::TanDicomFileObject>();
  for (int i = 0; i < n; ++i)
    file->FDataSet.Append(Text(uint16_t(0x0011 + 2 * (i / 0xFF00)), uint16_t(0x0100 + i % 0xFF00),
                               "value " + std::to_string((i * 7919) % n)));
  auto* sq = new dde::LongSequence(0x7001, 0x0010, vr::SQ, 0xFFFFFFFF);
  file->FDataSet.Append(sq);
  for (int i = 0; i < n / 10; ++i) {
    auto* item = new dde::ImplicitItem(0xFFFE, 0xE000, vr::no);
    sq->GetSequence()->Append(item);
    item->GetItem()->Insert(Text(0x0008, 0x1150, "1.2.840." + std::to_string(i)));
    item->GetItem()->Insert(Text(0x0008, 0x1155, "1.2.3." + std::to_string(i)));
  }
  return file;
}

void BM_ShowFileObject(benchmark::State& state) {
  auto file = MakeFile(int(state.range(0)));
  TfrmDicomGrid grid(nullptr);
  grid.SetBounds(0, 0, 900, 400);
  for (auto _ : state) grid.ShowFileObject(*file);
  state.counters["rows"] = grid.GetTable().GetRowCount();
  state.counters["rows_per_s"] =
      benchmark::Counter(double(grid.GetTable().GetRowCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShowFileObject)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One click on the value header: the model's stable sort of one column and a new fill.
void BM_SortByValueHeader(benchmark::State& state) {
  auto file = MakeFile(int(state.range(0)));
  TfrmDicomGrid grid(nullptr);
  grid.SetBounds(0, 0, 900, 400);
  grid.ShowFileObject(*file);
  const TRect cell = grid.gInfo->CellRect(3, 0);
  for (auto _ : state) grid.gInfoMouseDown(grid.gInfo, mbLeft, 0, cell.Left + 30, cell.Top + 3);
  state.counters["rows"] = grid.GetTable().GetRowCount();
}
BENCHMARK(BM_SortByValueHeader)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
