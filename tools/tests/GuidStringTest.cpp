// UUID texts for the names of mappings and events.
#include <gtest/gtest.h>

#include "tools/GuidString.h"

namespace app {
namespace {

TEST(GuidString, TwoCallsGiveTwoWellFormedTexts) {
  const std::string a = CreateGuidString(), b = CreateGuidString();
  EXPECT_NE(a, b);
  for (const std::string& text : {a, b}) {
    ASSERT_EQ(text.size(), 36u);
    for (size_t i = 0; i < text.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(text[i], '-') << text;
      else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) && !std::isupper(static_cast<unsigned char>(text[i]))) << text;
    }
  }
}

}  // namespace
}  // namespace app
