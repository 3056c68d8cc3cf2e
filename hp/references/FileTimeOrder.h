// Comparisons of two file times, and the order of study references (later studies first).
#pragma once

#include <memory>
#include <vector>

#include "platform/files/FileTime.h"

namespace ORN_hp {

class TsgStudyReference;

bool FileTimeLessEqual(const platform::FileTime* a, const platform::FileTime* b);
bool FileTimeGreaterEqual(const platform::FileTime* a, const platform::FileTime* b);
bool FileTimeGreater(const platform::FileTime* a, const platform::FileTime* b);

// Whether a belongs before b: a null reference never does, a study goes before a null one,
// otherwise the later study goes first.
bool StudyIsLater(const TsgStudyReference* a, const TsgStudyReference* b);

// Selection with exchanges, newest first. Equal date-times end up in the order the exchanges
// give, which is fixed for a given input.
void OrderStudiesNewestFirst(std::vector<std::unique_ptr<TsgStudyReference>>& studies);

}  // namespace ORN_hp
