/*
 * Puts the series of a study in order, in place, and then renews the presentation pairs of its
 * stacks. Each comparison builds the keys of both series afresh from their records and goes
 * through them from the series number down to the first image's number. The sort must come before
 * the renewal, because the pairs depend on the positions it leaves.
 */
#include "fileset/stacks/SeriesOrder.h"

#include <limits>
#include <string>

#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/entities/registry/RecordKeys.h"
#include "dicom/settings/dicom_file_set_ini.h"
#include "fileset/stacks/TanStackBuilder.h"

namespace ORN_dicom::series_order {

namespace {

struct Keys {
  int32_t number = 0;
  std::string date, time;            // series value, else the first image's
  std::string imageDate, imageTime;  // the first image's alone
  int32_t imageNumber = 0;
};

// The first image's content value, else its creation value.
std::string FirstImageValue(const TanSeriesIE& s, bool date) {
  if (s.FImages.IsEmpty()) return std::string();
  const TanImageIE* image = s.FImages.At(0);
  const std::string content = date ? image->GetContentDate() : image->GetContentTime();
  if (!content.empty()) return content;
  return date ? image->GetInstanceCreationDate() : image->GetInstanceCreationTime();
}

Keys KeysOf(const TanSeriesIE& s, bool replaceEmpty) {
  Keys k;
  k.number = s.GetSeriesNumber();
  k.imageDate = FirstImageValue(s, true);
  k.imageTime = FirstImageValue(s, false);
  // The image's values fill in first, so a substitute from the settings is used only where neither
  // the series nor its first image has a value.
  k.date = s.GetSeriesDate();
  if (k.date.empty()) k.date = k.imageDate;
  k.time = s.GetSeriesTime();
  if (k.time.empty()) k.time = k.imageTime;
  k.imageNumber = s.FImages.IsEmpty() ? 0 : s.FImages.At(0)->GetInstanceNumber();
  if (replaceEmpty) {
    for (std::string* d : {&k.date, &k.imageDate})
      if (d->empty()) *d = ORN_dicomdir::EmptyDateValue;
    for (std::string* t : {&k.time, &k.imageTime})
      if (t->empty()) *t = ORN_dicomdir::EmptyTimeValue;
  }
  return k;
}

// A time that cannot be read compares as midnight.
double TimeOf(const std::string& text) { return TryParseDicomTime(text).value_or(0.0); }

// Exchanges the records at p and q (q < p) without making or destroying one.
void SwapRecords(TanIESet<TanSeriesIE>& x, int32_t p, int32_t q) {
  // Since q < p, taking p first leaves index q valid, and filling q first makes p the right index
  // again. With A, B, C, p = 2 and q = 0: A, B; then B; then C, B; then C, B, A.
  auto later = x.TakeAt(p);
  auto earlier = x.TakeAt(q);
  x.InsertAt(q, std::move(later));
  x.InsertAt(p, std::move(earlier));
}

// Each pass over q leaves at p the record that belongs last among 0..p: 3, 1, 2 becomes 2, 1, 3
// and then 1, 2, 3. Equal series may change places: 3, 2a, 2b ends as 2b, 2a, 3.
template <class Before>
void ExchangeSort(TanIESet<TanSeriesIE>& x, Before before) {
  const int32_t n = x.Count();
  for (int32_t p = n - 1; p >= 1; --p)
    for (int32_t q = p - 1; q >= 0; --q)
      if (before(*x.At(p), *x.At(q))) SwapRecords(x, p, q);
}

}  // namespace

bool IsSeriesEarlier(const TanSeriesIE& a, const TanSeriesIE& b) {
  const Keys ka = KeysOf(a, false);
  // Only b gets substitutes for empty values, so the two arguments are not interchangeable. An
  // empty date in a is never the smaller one, and an empty time in a ends the comparison with
  // false.
  const Keys kb = KeysOf(b, true);
  if (ka.number < kb.number) return true;
  if (ka.number != kb.number) return false;
  if (!ka.date.empty() && ka.date < kb.date) return true;
  if (ka.date != kb.date || ka.time.empty()) return false;
  // DICOM allows a time to be cut short, so comparing text would separate "10" from "1000", which
  // are the same moment; hence numbers here, while dates compare as text.
  const double ta = TimeOf(ka.time), tb = TimeOf(kb.time);
  if (ta < tb) return true;
  if (ta != tb) return false;
  if (!ka.imageDate.empty() && ka.imageDate < kb.imageDate) return true;
  if (ka.imageDate != kb.imageDate || ka.imageTime.empty()) return false;
  const double fa = TimeOf(ka.imageTime), fb = TimeOf(kb.imageTime);
  if (fa < fb) return true;
  if (fa != fb) return false;
  const int32_t ib = kb.imageNumber == 0 ? std::numeric_limits<int32_t>::max() : kb.imageNumber;
  return ka.imageNumber < ib;
}

// Modalities compare as text before any number does, so CT series 9 comes before MR series 1, and
// a series with an empty modality comes before both.
bool IsSeriesBeforeByModality(const TanSeriesIE& a, const TanSeriesIE& b) {
  const std::string ma = a.GetModality(), mb = b.GetModality();
  if (ma == mb) return IsSeriesEarlier(a, b);
  return ma < mb;
}

void SortSeriesByModalityAndTime(TanIESet<TanSeriesIE>& series) { ExchangeSort(series, IsSeriesBeforeByModality); }
void SortSeriesByTime(TanIESet<TanSeriesIE>& series) { ExchangeSort(series, IsSeriesEarlier); }

void RenewPresentationPairs(TanStudyIE& study) {
  // All stacks are cleared before the first pair is attached; in a single loop, a later clearing
  // could erase pairs just written to another series' stacks.
  for (TanSeriesIE* series : study.FSeries)
    for (TanPrivateIE* stack : series->FPrivateRecords) stack->ClearPresentationRefs();
  for (TanSeriesIE* series : study.FSeries) AttachPresentationPairs(study, *series, false);
}

void OrganizeSeries(TanStudyIE& study, int32_t grouping) {
  if (grouping > 0) SortSeriesByModalityAndTime(study.FSeries);
  else if (grouping == 0) SortSeriesByTime(study.FSeries);
  // Runs for a negative grouping too, where nothing was sorted.
  RenewPresentationPairs(study);
}

void OrganizeSeries(TanStudyIE& study) { OrganizeSeries(study, ORN_dicomdir::GetGroupingByModalityType()); }

}  // namespace ORN_dicom::series_order
