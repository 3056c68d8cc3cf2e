#include "components/hangwright/ProtocolPlan.h"

#include <algorithm>
#include <set>

#include "platform/text/CForm.h"

namespace hangwright {
namespace {

// Modalities and body parts are DICOM code strings: their letters compare by ASCII case.
bool AnyEqual(const std::vector<std::wstring>& wanted, const std::wstring& value) {
  return std::any_of(wanted.begin(), wanted.end(),
                     [&](const std::wstring& each) { return platform::SameAsciiText(each, value); });
}

// A study description is free text: Unicode's own case mapping, the same under every locale.
std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = platform::UnicodeUpper(c);
  return text;
}

bool AnyContained(const std::vector<std::wstring>& wanted, const std::wstring& value) {
  const std::wstring upper = Upper(value);
  return std::any_of(wanted.begin(), wanted.end(),
                     [&](const std::wstring& each) { return upper.find(Upper(each)) != std::wstring::npos; });
}

// The UID part of a study key "<patient>-<UID>" (a key without "-" is a bare UID).
std::string UidOf(const std::string& studyKey) {
  const auto hyphen = studyKey.find('-');
  return hyphen == std::string::npos ? studyKey : studyKey.substr(hyphen + 1);
}

// A related study's key: the current key's patient prefix before its UID, so that its stacks are
// looked for in the same patient first.
std::string RelatedKey(const std::string& studyKey, const std::string& uid) {
  const auto hyphen = studyKey.find('-');
  return hyphen == std::string::npos ? uid : studyKey.substr(0, hyphen + 1) + uid;
}

// The study key of an image set: the current study, or the newest study the search answers that
// is not the current one; empty when none.
std::string StudyOfImageSet(const ImageSet& set, const std::string& studyKey, StudyQuestions& questions) {
  if (set.choice == StudyChoice::Current) return studyKey;
  const std::string current = UidOf(studyKey);
  for (const std::string& uid : questions.RelatedStudies(studyKey, set.from, set.span, set.kind))
    if (!uid.empty() && UidOf(uid) != current) return RelatedKey(studyKey, UidOf(uid));
  return "";
}

}  // namespace

bool MeetsCriteria(const StackCriteria& criteria, const StackFacts& facts) {
  if (!criteria.modalities.empty() && !AnyEqual(criteria.modalities, facts.modality)) return false;
  if (!criteria.bodyParts.empty() && !AnyEqual(criteria.bodyParts, facts.bodyPart)) return false;
  if (!criteria.descriptions.empty() && !AnyContained(criteria.descriptions, facts.studyDescription)) return false;
  if (!criteria.lateralities.empty()) {
    const wchar_t side = platform::AsciiUpper(facts.laterality);
    if (std::find(criteria.lateralities.begin(), criteria.lateralities.end(), side) == criteria.lateralities.end())
      return false;
  }
  if (criteria.minFrames && facts.frames < *criteria.minFrames) return false;
  if (criteria.maxFrames && facts.frames > *criteria.maxFrames) return false;
  return true;
}

std::optional<ProtocolPlan> MakePlan(const Protocol& protocol, const std::string& studyKey, StudyQuestions& questions) {
  const std::vector<std::string> current = questions.StackKeys(studyKey);
  if (current.empty()) return std::nullopt;
  if (std::none_of(current.begin(), current.end(),
                   [&](const std::string& key) { return MeetsCriteria(protocol.selection, questions.Facts(key)); }))
    return std::nullopt;

  ProtocolPlan plan;
  plan.protocol = &protocol;
  for (const ImageSet& set : protocol.imageSets) {
    const std::string key = StudyOfImageSet(set, studyKey, questions);
    plan.imageSetStacks.push_back(key.empty() ? std::vector<std::string>{} : questions.StackKeys(key));
    if (set.required && plan.imageSetStacks.back().empty()) return std::nullopt;
  }

  std::set<std::string> shown;
  for (const DisplaySet& display : protocol.displaySets) {
    std::vector<std::string> fitting;
    for (const std::string& key : plan.imageSetStacks[display.imageSet])
      if (MeetsCriteria(display.filter, questions.Facts(key))) fitting.push_back(key);
    std::string chosen;
    if (display.stack) {
      if (static_cast<size_t>(*display.stack) <= fitting.size()) chosen = fitting[*display.stack - 1];
    } else {
      for (const std::string& key : fitting)
        if (!shown.count(key)) {
          chosen = key;
          break;
        }
    }
    if (chosen.empty()) continue;
    shown.insert(chosen);
    plan.placements.push_back({&display, chosen});
  }
  if (plan.placements.empty()) return std::nullopt;
  return plan;
}

const DisplaySet* DisplaySetForStack(const ProtocolPlan& plan, const std::string& stackKey, StudyQuestions& questions) {
  for (const Placement& placement : plan.placements)
    if (placement.stackKey == stackKey) return placement.displaySet;
  for (const DisplaySet& display : plan.protocol->displaySets) {
    const auto& stacks = plan.imageSetStacks[display.imageSet];
    if (std::find(stacks.begin(), stacks.end(), stackKey) != stacks.end() &&
        MeetsCriteria(display.filter, questions.Facts(stackKey)))
      return &display;
  }
  return nullptr;
}

}  // namespace hangwright
