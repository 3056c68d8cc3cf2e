/*
 * Turns a study's date and time texts into one file time at construction and keeps the builder's
 * result as the dated flag.
 */
#include "hp/references/TsgStudyReference.h"

#include <utility>

#include "hp/datetime/TsgDateTimeBuilder.h"

namespace ORN_hp {

TsgStudyReference::TsgStudyReference(std::string uid, int32_t studyIndex, const std::string& date,
                                     const std::string& time)
    : FStudyInstanceUid(std::move(uid)), FStudyIndex(studyIndex), FStudyDateTime{0} {
  FDated = TsgDateTimeBuilder().Build(date, time, FStudyDateTime);
}

}  // namespace ORN_hp
