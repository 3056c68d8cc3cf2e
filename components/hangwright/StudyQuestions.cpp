/*
 * Puts the engine's questions to the file set through the definition callback and turns its raw
 * buffers into owned strings. The stack keys of a study and the facts of a stack are stored in
 * maps on the first question and answered from there afterwards, while a related-study search goes
 * to the callback on every call. Each buffer received is copied first and then handed back through
 * the callback's Free, even when the status was not Ok.
 */
#include "components/hangwright/StudyQuestions.h"

#include <cmath>
#include <cstring>

#include "components/hangwright/TextTrim.h"
#include "platform/text/CodePageConversion.h"

namespace hangwright {

using platform::com::hr::Ok;

// A list block: texts each ended by a NUL, read only within its length (a last text without
// its NUL ends with the block).
std::vector<std::string> StudyQuestions::List(orn_hp::HRESULT status, uint32_t length, char* block) {
  std::vector<std::string> texts;
  if (status == Ok && block != nullptr) {
    // For "A1\0B2\0" the length is 6: the first round takes 2 characters and moves to 3, the
    // second ends at 6. Without the last NUL the length is 5, the size is 5 - 3 = 2 and the loop
    // ends as well.
    for (uint32_t at = 0; at < length;) {
      const void* end = std::memchr(block + at, '\0', length - at);
      const uint32_t size = end ? static_cast<uint32_t>(static_cast<const char*>(end) - (block + at)) : length - at;
      texts.emplace_back(block + at, size);
      at += size + 1;
    }
  }
  if (block != nullptr) FDefinition->Free(block);
  return texts;
}

std::vector<std::string> StudyQuestions::StackKeys(const std::string& studyKey) {
  auto known = FStacks.find(studyKey);
  if (known != FStacks.end()) return known->second;
  uint32_t length = 0;
  char* block = nullptr;
  const orn_hp::HRESULT status = FDefinition->GetStudyStackKeys(studyKey.c_str(), &length, &block);
  std::vector<std::string> keys;
  for (std::string& key : List(status, length, block))
    if (!key.empty()) keys.push_back(std::move(key));
  // An empty result is stored too, so a study without stacks or with a failed answer is not asked
  // about again.
  return FStacks[studyKey] = keys;
}

std::vector<std::string> StudyQuestions::RelatedStudies(const std::string& studyKey, int32_t first, int32_t second,
                                                        int32_t kind) {
  uint32_t length = 0;
  char* block = nullptr;
  const orn_hp::HRESULT status = FDefinition->GetRelatedStudies(studyKey.c_str(), first, second, kind, &length, &block);
  return List(status, length, block);
}

std::wstring StudyQuestions::Text(const std::string& stackKey, uint16_t group, uint16_t element, const char* vr) {
  wchar_t* text = nullptr;
  std::wstring value;
  if (FDefinition->GetTextValue(stackKey.c_str(), group, element, vr, 1, &text, nullptr) == Ok && text != nullptr)
    value = text;
  if (text != nullptr) FDefinition->Free(text);
  return Trim(value);
}

// The reference points into the map, whose entries stay in place when facts of other stacks are
// added.
const StackFacts& StudyQuestions::Facts(const std::string& stackKey) {
  auto known = FFacts.find(stackKey);
  if (known != FFacts.end()) return known->second;
  StackFacts facts;
  char* modality = nullptr;
  if (FDefinition->GetStackModality(stackKey.c_str(), &modality) == Ok && modality != nullptr) {
    std::wstring wide;
    platform::MultiByteToWide(65001, modality, wide);
    facts.modality = Trim(wide);
  }
  if (modality != nullptr) FDefinition->Free(modality);
  facts.bodyPart = Text(stackKey, 0x0018, 0x0015, "CS");
  facts.studyDescription = Text(stackKey, 0x0008, 0x1030, "LO");
  // The provider writes the character only when it found one, so it starts as NUL.
  char side = '\0';
  if (FDefinition->GetStackLaterality(stackKey.c_str(), &side) == Ok) facts.laterality = static_cast<wchar_t>(side);
  double frames = 0;
  // The range is checked before the cast because converting a double outside int32_t is undefined.
  // A refused answer, 0 or NaN leaves the default of 1 frame; 2.7 becomes 2.
  if (FDefinition->GetNumericValue(stackKey.c_str(), 0x0028, 0x0008, "IS", 1, &frames, nullptr) == Ok &&
      std::isfinite(frames) && frames >= 1 && frames <= INT32_MAX)
    facts.frames = static_cast<int32_t>(frames);
  return FFacts[stackKey] = facts;
}

}  // namespace hangwright
