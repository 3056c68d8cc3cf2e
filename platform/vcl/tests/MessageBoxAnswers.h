// Tests answer message boxes without showing them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vcl/Forms.h"

// The next boxes return these results, first first.
inline void SetMessageBoxAnswers(std::vector<int> answers) {
  message_box_detail::Answers& given = message_box_detail::Given();
  given.results.assign(answers.begin(), answers.end());
  given.flags.clear();
}

// The flags of the boxes answered so far from that list, oldest first (emptied by each call).
inline std::vector<uint32_t> TakeAnsweredMessageBoxFlags() {
  std::vector<uint32_t> flags;
  flags.swap(message_box_detail::Given().flags);
  return flags;
}
