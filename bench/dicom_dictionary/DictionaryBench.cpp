// Dictionary lookups through the client, as the implicit-VR reader makes one per element:
// a registry object on the stack, Group, Element, VR.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/DDERegistryLoader.h"
#include "dicom/elements/TanDDERegistry.h"

namespace {

// Tags of a typical CT image header, in file order.
constexpr uint32_t kHeaderTags[] = {
    tag::SpecificCharacterSet, tag::ImageType, tag::SOPClassUID, tag::SOPInstanceUID, tag::StudyDate,
    tag::StudyTime, tag::AccessionNumber, tag::Modality, tag::Manufacturer, tag::ReferringPhysicianName,
    tag::PatientName, tag::PatientID, tag::PatientBirthDate, tag::PatientSex, tag::SliceThickness, tag::KVP,
    tag::ExposureTime, tag::Exposure, tag::StudyInstanceUID, tag::SeriesInstanceUID, tag::InstanceNumber,
    tag::ImagePositionPatient, tag::ImageOrientationPatient, tag::SliceLocation, tag::SamplesPerPixel,
    tag::PhotometricInterpretation, tag::Rows, tag::Columns, tag::PixelSpacing, tag::BitsAllocated,
    tag::BitsStored, tag::HighBit, tag::PixelRepresentation, tag::WindowCenter, tag::WindowWidth,
    tag::RescaleIntercept, tag::RescaleSlope, 0x60000010, tag::PixelData
};

// Called at the start of each benchmark, outside the timed loop. It returns at once if the
// registry is ready; if loading fails the program aborts, since the lookups would have no
// dictionary to measure.
void LoadOnce() {
  if (orn_dicom::IsDDERegistryReady()) return;
  if (!orn_dicom::InitializeDDERegistry("Tagbook.dll", orn_dicom::GetStandardDDEPath())) {
    std::fprintf(stderr, "dictionary not loaded: %s\n", orn_dicom::GetDDERegistryError().c_str());
    std::abort();
  }
}

// The group is the high half of the tag and the element the low half: 0x60000010 is looked up as
// group 0x6000, element 0x0010. The first letter of the VR goes into the low byte, so "US" gives
// 0x5355. VR() must return at least two characters.
uint16_t VRCode(uint32_t tag) {
  orn_dicom_impl::TanDDERegistry registry;
  const char* vr = registry.Group(static_cast<uint16_t>(tag >> 16)).Element(static_cast<uint16_t>(tag)).VR();
  return static_cast<uint16_t>(static_cast<uint8_t>(vr[0]) | static_cast<uint8_t>(vr[1]) << 8);
}

void BM_StandardVR(benchmark::State& state) {
  LoadOnce();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VRCode(kHeaderTags[i]));
    // Wraps by comparison, which avoids a division in the timed loop.
    if (++i == std::size(kHeaderTags)) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StandardVR);
// Four threads look up at once, each with its own index and its own registry objects, measured by
// elapsed time.
BENCHMARK(BM_StandardVR)->Threads(4)->UseRealTime();

void BM_StandardVRAndName(benchmark::State& state) {
  LoadOnce();
  size_t i = 0;
  for (auto _ : state) {
    const uint32_t tag = kHeaderTags[i];
    orn_dicom_impl::TanDDERegistry registry;
    // The entry is a reference obtained through the registry object, so that object is a named
    // local that outlives the three calls below.
    orn_dicom::iDDE_PROPERTIES& entry = registry.Group(static_cast<uint16_t>(tag >> 16)).Element(static_cast<uint16_t>(tag));
    benchmark::DoNotOptimize(entry.VR());
    benchmark::DoNotOptimize(entry.Name());
    benchmark::DoNotOptimize(entry.IsRetired());
    if (++i == std::size(kHeaderTags)) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StandardVRAndName);

void BM_PrivateVR(benchmark::State& state) {
  LoadOnce();
  uint16_t element = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VRCode(0x00290000u | element));
    // Group 0x0029 is odd and therefore private. The step of 0x0101 is odd too, so the 16-bit
    // element takes all 65,536 values before one repeats; after 0xFFFF comes 0x0100.
    element = static_cast<uint16_t>(element + 0x0101);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrivateVR);

void BM_UnknownVR(benchmark::State& state) {
  LoadOnce();
  uint16_t element = 0x0011;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VRCode(0x00100000u | element));  // known group, unknown elements
    // Alternates between two elements, so no lookup repeats the one just before it.
    element = static_cast<uint16_t>(element == 0x0011 ? 0x0013 : 0x0011);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnknownVR);

}  // namespace
