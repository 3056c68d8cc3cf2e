// Icons of 1,000 generated 512 × 512 CT images (signed 16-bit, rescale, window): each image is
// made while the clock is paused, then its 128 × 128 icon is built and handed out as an Icon
// Image Sequence element, as the stack forming does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/TanCPPAllocator.h"
#include "base/memory/TanMSVirtualMemoryAlloc.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanIOD.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/tests/PlainImageAttributes.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "imaging/TgbDicomIcon.h"

namespace {

constexpr int kSide = 512;

// A body section: air, a soft-tissue ellipse with a slice-dependent organ, bone, and noise.
std::vector<int16_t> Phantom(int slice) {
  std::vector<int16_t> pixels(size_t(kSide) * kSide);
  uint32_t noise = 12345u + uint32_t(slice) * 7919u;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = (x - 256) / 220.0, dy = (y - 256) / 170.0;
      const double r = dx * dx + dy * dy;
      double hu = -1000;
      if (r < 1.0) hu = 40;
      if (r < 1.0 && r > 0.85) hu = 700 + slice % 300;
      const double ox = (x - 200 - slice % 60) / 50.0, oy = (y - 240) / 40.0;
      if (ox * ox + oy * oy < 1.0) hu = 80;
      noise = noise * 1664525u + 1013904223u;
      hu += double(noise >> 28) - 8;
      pixels[size_t(y) * kSide + size_t(x)] = int16_t(hu);
    }
  return pixels;
}

std::unique_ptr<ORN_dicom::TanIOD> MakeImage(ORN_dicom::iDDEFactory& f, int slice) {
  auto set = std::make_unique<ORN_dicom::TanIOD>();
  set->SetTransferSyntax(ORN_dicom::TransferSyntaxKind::ExplicitLittle);
  const std::vector<int16_t> pixels = Phantom(slice);
  using ORN_dicom::MakeElement;
  ORN_dicom::testing::InsertPixelAttributes(*set, f,
                                            {.rows = kSide, .columns = kSide, .bitsStored = 16, .isSigned = true});
  set->Insert(MakeElement<tag::WindowCenter>(f, "40"));
  set->Insert(MakeElement<tag::WindowWidth>(f, "400"));
  set->Insert(MakeElement<tag::RescaleIntercept>(f, "0"));
  set->Insert(MakeElement<tag::RescaleSlope>(f, "1"));
  set->Insert(f.MakePixelData(ORN_dicom::vr::OW, 1, uint32_t(pixels.size() * 2), static_cast<const void*>(pixels.data())));
  return set;
}

// A: the icon's allocator. The stack forming uses the virtual-memory one (fresh committed
// pages for every buffer); the heap one is measured beside it for comparison.
template <class A>
void BM_CtIcons(benchmark::State& state) {
  ORN_dicom::TanDDEFactory factory(ORN_dicom::TransferSyntaxKind::ExplicitLittle);
  int slice = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ORN_dicom::TanIOD> image = MakeImage(*factory, slice++);
    state.ResumeTiming();
    ORN_image::TgbDisplayDicomIcon<A> icon(image.get());
    if (!icon.CreateIcon(128, 128, 0)) {
      state.SkipWithError("CreateIcon failed");
      break;
    }
    ORN_dicom::iDDE* element = nullptr;
    if (!icon.GetIconItem(&element, ORN_dicom::TransferSyntaxKind::ExplicitLittle)) {
      state.SkipWithError("GetIconItem failed");
      break;
    }
    delete element;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["icons/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CtIcons<ORN_std::TanMSVirtualMemoryAlloc>)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CtIcons<ORN_std::TanCPPAllocator>)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
