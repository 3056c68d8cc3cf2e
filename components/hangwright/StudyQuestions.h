// The engine's questions to the file set, through the definition callback: the stacks of a
// study, related studies, and what a stack shows. Answers about a stack are asked once per
// request and kept for the rest of it; callback buffers are given back at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/hangwright/HangwrightInterface.h"

namespace hangwright {

// What the criteria look at, for one stack (empty texts and 0 where the file set has no answer).
struct StackFacts {
  std::wstring modality;
  std::wstring bodyPart;
  std::wstring studyDescription;
  wchar_t laterality = 0;
  int32_t frames = 1;
};

class StudyQuestions {
 public:
  explicit StudyQuestions(orn_hp::IHPDefinitionCallback* definition) : FDefinition(definition) {}

  // The stack keys of a study, in series and stack order; empty when it has none.
  std::vector<std::string> StackKeys(const std::string& studyKey);
  // The Study Instance UIDs the related-study search answers, newest first.
  std::vector<std::string> RelatedStudies(const std::string& studyKey, int32_t first, int32_t second, int32_t kind);
  const StackFacts& Facts(const std::string& stackKey);

 private:
  std::vector<std::string> List(orn_hp::HRESULT status, uint32_t length, char* block);
  std::wstring Text(const std::string& stackKey, uint16_t group, uint16_t element, const char* vr);

  orn_hp::IHPDefinitionCallback* FDefinition;
  std::map<std::string, StackFacts> FFacts;
  std::map<std::string, std::vector<std::string>> FStacks;
};

}  // namespace hangwright
