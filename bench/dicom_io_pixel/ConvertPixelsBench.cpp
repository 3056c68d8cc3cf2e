// A 100-frame 512 x 512 16-bit image converted to lossless JPEG, RLE and lossy JPEG (12-bit,
// quality 50) and back to explicit VR little endian through the factories; MB/s of native pixel data. With
// DICOM_IO_PIXEL_BENCH_FILE set, the native file is also written there (for compare.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/pixel/TanLosslessDDEFactory.h"
#include "dicom/io/tests/TestFileWriter.h"
#include "dicom/io/tests/FactoryBinding.h"
#include "dicom/io/tests/PlainImageAttributes.h"

namespace ORN_dicom {
namespace {

// Times the conversion of a whole data set between transfer syntaxes. A generated image is built
// once and shared; Convert() sends its elements one by one through the factory of the target kind
// into a new set. Compress() times that from the native image, while Decompress() prepares a
// compressed set first and times the way back. A null result from Convert() stops either benchmark
// with an error.
constexpr int32_t kColumns = 512, kRows = 512, kFrames = 100;
// Comes to 52,428,800 bytes, which still fits the 32-bit length passed to MakePixelData().
constexpr uint64_t kPixelBytes = uint64_t(kColumns) * kRows * kFrames * 2;

struct Image {
  TanDDESet<iDDE> meta, data;
  Image() {
    EnsureDDERegistry();
    TanExplicitLEFactory f;
    meta.Insert(MakeElement<tag::FileMetaInformationGroupLength>(f, uint32_t{0}));
    meta.Insert(MakeElement<tag::MediaStorageSOPClassUID>(f, "1.2.840.10008.5.1.4.1.1.7.3"));
    meta.Insert(MakeElement<tag::MediaStorageSOPInstanceUID>(f, "1.2.826.0.1.3680043.2.1125.1.1"));
    meta.Insert(MakeElement<tag::TransferSyntaxUID>(f, "1.2.840.10008.1.2.1"));
    meta.Insert(MakeElement<tag::ImplementationClassUID>(f, "1.2.826.0.1.3680043.2.1125.1"));
    data.Insert(MakeElement<tag::SOPClassUID>(f, "1.2.840.10008.5.1.4.1.1.7.3"));
    data.Insert(MakeElement<tag::SOPInstanceUID>(f, "1.2.826.0.1.3680043.2.1125.1.1"));
    data.Insert(MakeElement<tag::NumberOfFrames>(f, std::to_string(kFrames)));
    testing::InsertPixelAttributes(data, f, {.rows = kRows, .columns = kColumns});
    // A smooth 12-bit body with some noise, as CT-like images compress.
    std::vector<uint16_t> pixels(size_t(kPixelBytes / 2));
    uint32_t noise = 12345;
    for (int32_t z = 0; z < kFrames; ++z)
      for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kColumns; ++x) {
          // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and the same in
          // each run.
          noise = noise * 1103515245u + 12345u;
          const int32_t dx = x - 256, dy = y - 256;
          // Inside a circle of radius 200 the values run from 1000 to 1399, outside they are 24.
          // Adding z shifts the pattern, so neighbouring frames differ.
          const int32_t body = dx * dx + dy * dy < 200 * 200 ? 1000 + (x + y + z) % 400 : 24;
          // The top four bits add 0 to 15, so the largest value is 1414 and stays within 12 bits.
          pixels[(size_t(z) * kRows + y) * kColumns + x] = uint16_t(body + (noise >> 28));
        }
    data.Insert(f.MakePixelData(vr::OW, 1, uint32_t(kPixelBytes), pixels.data()));
    if (const char* path = std::getenv("DICOM_IO_PIXEL_BENCH_FILE")) testing::WritePart10(path, meta, data, "1.2.840.10008.1.2.1");
  }
};

// Built on the first call, which both benchmarks make before their timed loop.
Image& TheImage() {
  static Image image;
  return image;
}

// Converts source into a fresh target set with the factory of the kind.
std::unique_ptr<TanDDESet<iDDE>> Convert(TanDDESet<iDDE>& source, TransferSyntaxKind kind,
                                         TransferSyntaxKind sourceKind) {
  auto target = std::make_unique<TanDDESet<iDDE>>();
  TanDDEFactory facade(kind);
  // The factory is reached through the facade, which therefore has to live until the loop is done.
  // The cast requires that the factory for this kind derives from TanDDEFactoryBasis.
  auto& f = *static_cast<TanDDEFactoryBasis*>(facade.Get());
  // Binding comes before the first element is converted, so the factory knows both sets and the
  // syntax of the source.
  ORN_dicom::test_support::BindFactory(f, source, *target, sourceKind);
  for (uint32_t i = 0; i < source.Count(); ++i) {
    iDDE* e = f.MakeDDEFromDDEPtr(source.At(i));
    // An element the set did not take still belongs to this function and is deleted here; deleting
    // null does nothing. The partly filled target goes with its unique_ptr.
    if (e == nullptr || !target->Insert(e)) {
      delete e;
      return nullptr;
    }
  }
  return target;
}

void Compress(benchmark::State& state) {
  Image& image = TheImage();
  // The argument is the number KindNumber() gave at registration, turned back into the kind.
  const auto kind = static_cast<TransferSyntaxKind>(state.range(0));
  size_t compressed = 0;
  for (auto _ : state) {
    auto target = Convert(image.data, kind, TransferSyntaxKind::ExplicitLittle);
    if (target == nullptr) {
      state.SkipWithError("conversion failed");
      return;
    }
    // Only the size of the compressed fragments is kept. The target is destroyed at the end of
    // each pass, so freeing it is part of the time.
    compressed = target->Find(tag::PixelData)->ValueAs<TanEPDValue>()->FFrames.FragmentsSize();
  }
  // Native bytes are counted here and in Decompress(), so the two rates can be compared. The ratio
  // is native size over fragment size.
  state.SetBytesProcessed(int64_t(state.iterations() * kPixelBytes));
  state.counters["ratio"] = double(kPixelBytes) / double(compressed);
}

void Decompress(benchmark::State& state) {
  Image& image = TheImage();
  const auto kind = static_cast<TransferSyntaxKind>(state.range(0));
  // This set is the source for each pass below and must outlive the loop.
  auto compressed = Convert(image.data, kind, TransferSyntaxKind::ExplicitLittle);
  if (compressed == nullptr) {
    state.SkipWithError("compression failed");
    return;
  }
  for (auto _ : state) {
    auto target = Convert(*compressed, TransferSyntaxKind::ExplicitLittle, kind);
    if (target == nullptr) {
      state.SkipWithError("decoding failed");
      return;
    }
    benchmark::DoNotOptimize(target.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kPixelBytes));
}

// The encapsulated kinds with a codec of their own, by their codes (the benchmark's argument).
constexpr int kLosslessJpeg = KindNumber(TransferSyntaxKind::LosslessJpeg), kRle = KindNumber(TransferSyntaxKind::Rle),
              kLossyJpeg = KindNumber(TransferSyntaxKind::LossyJpeg);
// Rates are worked out from elapsed time instead of the CPU time of the calling thread.
BENCHMARK(Compress)->Arg(kLosslessJpeg)->Arg(kRle)->Arg(kLossyJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decompress)->Arg(kLosslessJpeg)->Arg(kRle)->Arg(kLossyJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ORN_dicom

// Defines main(), so it has to stand outside the namespaces.
BENCHMARK_MAIN();
