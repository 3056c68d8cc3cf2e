// A protocol worked out for one study: whether it fits, and which stack goes into which cell.
// Sending the plan to the display is in Hangwright.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "components/hangwright/ProtocolSet.h"
#include "components/hangwright/StudyQuestions.h"

namespace hangwright {

struct Placement {
  const DisplaySet* displaySet = nullptr;
  std::string stackKey;
};

struct ProtocolPlan {
  const Protocol* protocol = nullptr;
  std::vector<Placement> placements;  // in the order of the display sets; cells without a stack left out
  // For each image set, the stack keys of its study (empty when it found none).
  std::vector<std::vector<std::string>> imageSetStacks;
};

// The plan of `protocol` for the study, or nothing when the protocol does not fit it: no stack
// of the study meets the selection, a required image set finds no study with stacks, or no
// display set finds a stack.
std::optional<ProtocolPlan> MakePlan(const Protocol& protocol, const std::string& studyKey, StudyQuestions& questions);

bool MeetsCriteria(const StackCriteria& criteria, const StackFacts& facts);

// The display set of the plan that the stack fits: the one that shows it, else the first whose
// image set holds it and whose filter it meets; null when none.
const DisplaySet* DisplaySetForStack(const ProtocolPlan& plan, const std::string& stackKey, StudyQuestions& questions);

}  // namespace hangwright
