// Adding generated instance records to a record tree: 10,000 CT images of one patient, held
// in memory as parsed files (meta group, the attributes the records take and a 2x2 pixel
// block), added through InsertFileObject. The instance numbers come in order or shuffled; the
// study count spreads them over studies and series.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"
#include "dicom/io/tests/PlainImageAttributes.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace {

using namespace ORN_dicom;

// Times the growth of a record tree from empty to 10,000 instances. GeneratedImage holds one
// parsed file in memory, and AddRecords() has it rewritten for each index and passes it to the
// tree. The benchmark arguments set the order of the instance numbers and how many studies and
// series the instances fall into. Emptying the tree after each pass is not timed.
constexpr int kRecords = 10000;

// Keeps a single file object and returns it by reference, so each call of Instance() overwrites
// the instance before it. Only a few texts are changed per record, which keeps the cost of
// preparing the input low beside the insertion being measured.
class GeneratedImage {
 public:
  GeneratedImage() {
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    iDDEFactory& f = *factory;
    TanDDESet<iDDE>& meta = FFile.FMetaGroup;
    TanIOD& data = FFile.FDataSet;
    meta.Insert(MakeElement<tag::MediaStorageSOPClassUID>(f, "1.2.840.10008.5.1.4.1.1.2"));
    meta.Insert(MakeElement<tag::MediaStorageSOPInstanceUID>(f, "1.2.3"));
    meta.Insert(MakeElement<tag::TransferSyntaxUID>(f, "1.2.840.10008.1.2.1"));
    data.SetTransferSyntax(TransferSyntaxKind::ExplicitLittle);
    // The texts the records take; Instance() sets the ones that vary.
    const std::pair<uint32_t, const char*> texts[] = {
        {tag::SOPClassUID, "1.2.840.10008.5.1.4.1.1.2"}, {tag::SOPInstanceUID, "1.2.3"},
        {tag::StudyDate, "20240101"}, {tag::ContentDate, "20240101"}, {tag::ContentTime, "101010.5"},
        {tag::Modality, "CT"}, {tag::PatientName, "DOE^JOHN"}, {tag::PatientID, "PID1"},
        {tag::StudyInstanceUID, "1.2.1"}, {tag::SeriesInstanceUID, "1.2.1.1"}, {tag::SeriesNumber, "1"},
        {tag::InstanceNumber, "1"}};
    // The elements that Instance() changes must be inserted here, since it calls SetString() on
    // the result of Find() without checking it.
    for (const auto& [t, text] : texts) data.Insert(MakeElementAt(f, t, text));
    testing::InsertPixelAttributes(data, f, {.rows = 2, .columns = 2});
    // Four 16-bit pixels with the values 1 to 4, low byte first.
    const uint8_t pixels[8] = {1, 0, 2, 0, 3, 0, 4, 0};
    data.Insert(MakeElement<tag::PixelData>(f, std::span<const uint8_t>(pixels)));
  }

  // Instance i of series i % series of study i % studies.
  TanDicomFileObject& Instance(int i, int number, int studies, int series) {
    const std::string uid = "1.2.3.4." + std::to_string(i);
    // With 10 studies and 100 series, instance 123 falls into study 3 and series 23, so its series
    // UID is 1.2.1.3.23. As 10 divides 100, each series index belongs to one study and there are
    // 100 series in all.
    const int study = i % studies;
    // The instance UID is set in the meta group and in the data set, so that the two agree.
    FFile.FMetaGroup.Find(tag::MediaStorageSOPInstanceUID)->SetString(uid);
    FFile.FDataSet.Find(tag::SOPInstanceUID)->SetString(uid);
    FFile.FDataSet.Find(tag::InstanceNumber)->SetString(std::to_string(number));
    FFile.FDataSet.Find(tag::StudyInstanceUID)->SetString("1.2.1." + std::to_string(study));
    FFile.FDataSet.Find(tag::SeriesInstanceUID)
        ->SetString("1.2.1." + std::to_string(study) + "." + std::to_string(i % series));
    FFile.FFileName = "bench/" + std::to_string(i) + ".dcm";
    return FFile;
  }

 private:
  TanDicomFileObject FFile;
};

void AddRecords(benchmark::State& state) {
  const bool shuffled = state.range(0) != 0;
  const int studies = static_cast<int>(state.range(1));
  const int series = static_cast<int>(state.range(2));
  GeneratedImage image;
  std::vector<int> numbers(kRecords);
  std::iota(numbers.begin(), numbers.end(), 1);
  // The fixed seed gives the same order in each run. The numbers are still 1 to 10,000, once each;
  // UIDs and file names keep following the index.
  if (shuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  for (auto _ : state) {
    TanGeneralDirectoryInfo tree;
    for (int i = 0; i < kRecords; ++i) {
      const std::string result = tree.InsertFileObject(
          image.Instance(i, numbers[static_cast<size_t>(i)], studies, series), nullptr, nullptr, nullptr);
      // An empty result means the record was added. Anything else is the error text, and it ends
      // the benchmark.
      if (!result.empty()) {
        state.SkipWithError(result.c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(tree.FPatients.Count());
    state.PauseTiming();
    // Cleared while the clock is stopped. The tree's destructor runs after timing resumes and then
    // finds no patients left to free.
    tree.FPatients.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetLabel(std::string(shuffled ? "shuffled" : "in order") + " numbers, " + std::to_string(studies) +
                 " studies, " + std::to_string(series) + " series");
}

// The arguments are the shuffle flag, the study count and the series count.
BENCHMARK(AddRecords)->Args({0, 1, 1})->Args({1, 1, 1})->Args({1, 10, 100})->Unit(benchmark::kMillisecond);

}  // namespace
