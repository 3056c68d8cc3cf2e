// Whether the images of one Patient ID name two people: padding and letter case aside, under
// every desktop locale.
#include <gtest/gtest.h>


#include "dicom/entities/tree/PatientIdentity.h"
#include "tests/tools/DesktopLocale.h"

namespace ORN_dicom {
namespace {

// Under Turkish letters the C library's upper case of 'i' is 'i' itself: "Smith^Tim" and
// "SMITH^TIM" were two people.
TEST(PatientIdentity, NamesCompareByAsciiCaseUnderEveryLocale) {
  const struct {
    TPatientIdentity a, b;
    bool disagree;
  } cases[] = {
      {{"SMITH^TIM", "M", "19700101"}, {"Smith^Tim^^", "M", "19700101"}, false},
      {{"DOE^JANE", "F", ""}, {"doe^jane", "", "19600101"}, false},
      {{"DOE^JANE", "F", ""}, {"ROE^JANE", "F", ""}, true},
      {{"SMITH^TIM", "M", ""}, {"SMITH^TIM", "F", ""}, true},
  };
  for (const char* locale : {static_cast<const char*>(nullptr), vistrel_tests::kTurkishLocale}) {
    const vistrel_tests::DesktopLocale desktop(locale);
    ASSERT_TRUE(desktop.Installed()) << "scripts/install-deps.sh makes " << locale;
    for (const auto& c : cases)
      EXPECT_EQ(PatientsDisagree(c.a, c.b), c.disagree) << c.a.Name << " / " << c.b.Name << " " << (locale ? locale : "");
  }
}

}  // namespace
}  // namespace ORN_dicom
