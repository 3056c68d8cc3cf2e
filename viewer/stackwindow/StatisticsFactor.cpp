// Dose per body weight for the statistics of PET and NM images.
#include "viewer/stackwindow/StatisticsFactor.h"

#include <cmath>
#include <exception>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/element/iDDE.h"

namespace {

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
using ORN_dicom::UnpaddedTextOf;

// Zero stands for each unusable text: an empty one, one the conversion rejects with an exception,
// and one that gives infinity or NaN. The caller accepts only values above zero, so any of these
// ends in the factor 1.0.
double NumberOf(const std::string& text) {
  if (text.empty()) return 0;
  try {
    const double v = double(ORN_utility::TanStr2Float(text).ToFloat());
    return std::isfinite(v) ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

double ComputeStatisticsFactor(ORN_dicom::TanDicomFileObject& file) {
  TanDDESet<iDDE>& set = file.FDataSet;
  // DICOM gives the weight in kilograms, so 70 becomes 70000 grams.
  const double weight = NumberOf(UnpaddedTextOf(set, tag::PatientWeight)) * 1000;
  double dose = 0;
  if (iDDE* sequence = set.Find(tag::RadiopharmaceuticalInformationSequence)) {
    if (auto* items = sequence->ValueAs<ORN_dicom::TanDDESequenceValue>()) {
      ORN_dicom::TanItems view(*items);
      if (!view.IsEmpty()) {
        try {
          // Only the first item counts; a failure while reading it drops the dose to 0.
          if (TanDDESet<iDDE>* item = view.Item(0)) dose = NumberOf(UnpaddedTextOf(*item, tag::RadionuclideTotalDose));
        } catch (const std::exception&) {
          dose = 0;
        }
      }
    }
  }
  if (UnpaddedTextOf(set, tag::Modality) == "NM") dose *= 1000000;
  // 370000000 over 70000 gives about 5285.7; an NM dose of 370 gives the same after its scaling.
  return dose > 0 && weight > 0 ? dose / weight : 1.0;
}
