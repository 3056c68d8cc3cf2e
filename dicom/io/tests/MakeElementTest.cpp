// Making elements from tag names with typed values: a wrong type does not compile, a right one
// makes the element MakeDDE makes, in every factory; several VRs are chosen by the value's type;
// a tag known at run time is checked at run time.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/explicit/TanExplicitDDEFactory.h"
#include "dicom/io/implicit/TanImplicitDDEFactory.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {
namespace {

// Whether MakeElement<Tag> compiles with values of these types.
template <uint32_t Tag, class... V>
constexpr bool Compiles = requires(iDDEFactory& f, const V&... v) { MakeElement<Tag>(f, v...); };

using Words = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

// The types each VR takes compile.
static_assert(Compiles<tag::Rows, uint16_t>);
static_assert(Compiles<tag::BitsAllocated>);
static_assert(Compiles<tag::FileMetaInformationGroupLength, uint32_t>);
static_assert(Compiles<tag::ReferencedFrameNumbers>);
static_assert(Compiles<tag::PixelAspectRatio, const char*, std::string>);
static_assert(Compiles<tag::PatientName, char[4]>);
static_assert(Compiles<tag::PixelPaddingValue, int16_t>);
static_assert(Compiles<tag::PixelPaddingValue, uint16_t>);
static_assert(Compiles<tag::RedPaletteColorLookupTableData, Words>);
static_assert(Compiles<tag::PixelData, Bytes>);
static_assert(Compiles<tag::PixelData, std::span<const uint16_t>>);
static_assert(Compiles<tag::SliceThickness, std::string>);
static_assert(Compiles<tag::ReferencedImageSequence>);

// Wrong types do not: what MakeDDE's varargs took and wrote as garbage.
static_assert(!Compiles<tag::Rows, int>);                 // a plain int for US
static_assert(!Compiles<tag::Rows, double>);
static_assert(!Compiles<tag::Rows, const char*>);         // a text for a number
static_assert(!Compiles<tag::Rows, uint16_t, int16_t>);   // values of two kinds
static_assert(!Compiles<tag::SliceThickness, double>);    // DS takes its text
static_assert(!Compiles<tag::PatientID, uint16_t>);       // a number for a text
static_assert(!Compiles<tag::RealWorldValueFirstValueMapped, float>);  // US or SS
static_assert(!Compiles<tag::RecommendedDisplayFrameRateInFloat, double>);  // FL
static_assert(!Compiles<tag::DiffusionBValue, float>);                      // FD
static_assert(!Compiles<tag::FileMetaInformationGroupLength, uint16_t>);
static_assert(!Compiles<tag::RedPaletteColorLookupTableData, Bytes>);  // OW of bytes
static_assert(!Compiles<tag::PixelData, std::vector<int>>);
static_assert(!Compiles<tag::FileMetaInformationVersion, Bytes, Bytes>);  // one run only
static_assert(!Compiles<tag::ImageComments, const char*, const char*>);   // LT holds one text
static_assert(!Compiles<tag::ReferencedImageSequence, uint16_t>);          // a sequence from a value
static_assert(!Compiles<0x60000010u, uint16_t>);  // a repeating tag has no name: made at run time
static_assert(!Compiles<0x00091010u>);            // nor a private one

// The VR text of named tags, looked up when compiling.
static_assert(std::string_view(tag::VROf(tag::Rows)) == "US");
static_assert(std::string_view(tag::VROf(tag::PixelData)) == "OB or OW");
static_assert(tag::VROf(0x00091010u) == nullptr);

std::string Encoded(iDDE* e) {
  std::ostringstream out;
  if (e != nullptr) e->WriteTo(out);
  return out.str();
}

class MakeElementTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureDDERegistry(); }
  TanExplicitLEFactory le;
  TanExplicitBEFactory be;
  TanImplicitDDEFactory implicit;
};

// Each typed making gives the bytes of MakeDDE's with the values as its list reads them.
TEST_F(MakeElementTest, MakesWhatMakeDDEMakesInEveryFactory) {
  const Words words = {1, 0x0203, 0xFFFF};
  const Bytes bytes = {0, 1};
  for (iDDEFactory* f : {static_cast<iDDEFactory*>(&le), static_cast<iDDEFactory*>(&be),
                         static_cast<iDDEFactory*>(&implicit)}) {
    struct Case {
      const char* what;
      std::unique_ptr<iDDE> typed, untyped;
    };
    Case cases[] = {
        {"US", std::unique_ptr<iDDE>(MakeElement<tag::Rows>(*f, uint16_t{512})),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0028, 0x0010, 1, 512))},
        {"US empty", std::unique_ptr<iDDE>(MakeElement<tag::Rows>(*f)),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0028, 0x0010, 0))},
        {"UL", std::unique_ptr<iDDE>(MakeElement<tag::FileMetaInformationGroupLength>(*f, uint32_t{0x01020304})),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0002, 0x0000, 1, uint32_t{0x01020304}))},
        {"SL", std::unique_ptr<iDDE>(MakeElement<tag::ReferencePixelX0>(*f, int32_t{-7})),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0018, 0x6020, 1, -7))},
        {"SS", std::unique_ptr<iDDE>(MakeElement<tag::TagAngleSecondAxis>(*f, int16_t{-3})),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0018, 0x9219, 1, -3))},
        {"FL", std::unique_ptr<iDDE>(MakeElement<tag::RecommendedDisplayFrameRateInFloat>(*f, 2.5f)),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0008, 0x9459, 1, 2.5))},
        {"FD", std::unique_ptr<iDDE>(MakeElement<tag::DiffusionBValue>(*f, 0.25)),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0018, 0x9087, 1, 0.25))},
        {"UI", std::unique_ptr<iDDE>(MakeElement<tag::SOPClassUID>(*f, "1.2.840.10008.5.1.4.1.1.7")),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"))},
        {"DS two", std::unique_ptr<iDDE>(MakeElement<tag::PixelSpacing>(*f, std::string("0.5"), "0.25")),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0028, 0x0030, 2, "0.5", "0.25"))},
        {"PN groups", std::unique_ptr<iDDE>(MakeElement<tag::PatientName>(*f, "Doe^John", "Ideo")),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0010, 0x0010, 2, "Doe^John", "Ideo"))},
        {"LT", std::unique_ptr<iDDE>(MakeElement<tag::ImageComments>(*f, std::string("a\\b"))),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0020, 0x4000, 1, "a\\b"))},
        {"OB", std::unique_ptr<iDDE>(MakeElement<tag::FileMetaInformationVersion>(*f, bytes)),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0002, 0x0001, 1, uint32_t{2}, static_cast<const void*>(bytes.data())))},
        {"OW", std::unique_ptr<iDDE>(MakeElement<tag::RedPaletteColorLookupTableData>(*f, words)),
         std::unique_ptr<iDDE>(
             f->MakeDDE(0x0028, 0x1201, 1, uint32_t{6}, static_cast<const void*>(words.data())))},
        {"pixel data", std::unique_ptr<iDDE>(MakeElement<tag::PixelData>(*f, std::span<const uint16_t>(words))),
         std::unique_ptr<iDDE>(f->MakeDDE(0x7FE0, 0x0010, 1, uint32_t{6}, static_cast<const void*>(words.data())))},
        {"SQ", std::unique_ptr<iDDE>(MakeElement<tag::ReferencedImageSequence>(*f)),
         std::unique_ptr<iDDE>(f->MakeDDE(0x0008, 0x1140, 0))},
    };
    for (const Case& c : cases) {
      ASSERT_NE(c.typed, nullptr) << c.what;
      ASSERT_NE(c.untyped, nullptr) << c.what;
      EXPECT_EQ(Encoded(c.typed.get()), Encoded(c.untyped.get())) << c.what;
      EXPECT_EQ(c.typed->VR(), c.untyped->VR()) << c.what;
    }
  }
}

// A tag of several VRs is made as the one the value's type takes: a signed padding value is SS.
TEST_F(MakeElementTest, TheValueTypePicksAmongTheTagsVRs) {
  std::unique_ptr<iDDE> as(MakeElement<tag::PixelPaddingValue>(le, int16_t{-2000}));
  std::unique_ptr<iDDE> au(MakeElement<tag::PixelPaddingValue>(le, uint16_t{0xFFFF}));
  ASSERT_NE(as, nullptr);
  ASSERT_NE(au, nullptr);
  EXPECT_EQ(as->VR(), vr::SS);
  EXPECT_EQ(as->GetShort(), -2000);
  EXPECT_EQ(au->VR(), vr::US);
  EXPECT_EQ(au->GetUShort(), 0xFFFF);
  std::unique_ptr<iDDE> bs(MakeElement<tag::PixelPaddingValue>(be, int16_t{-2000}));
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(bs->VR(), vr::SS);
  EXPECT_EQ(bs->GetShort(), -2000);
  // Implicit VR writes no VR: the same two bytes either way.
  std::unique_ptr<iDDE> is(MakeElement<tag::PixelPaddingValue>(implicit, int16_t{-2}));
  std::unique_ptr<iDDE> iu(MakeElement<tag::PixelPaddingValue>(implicit, uint16_t{0xFFFE}));
  EXPECT_EQ(Encoded(is.get()), Encoded(iu.get()));
}

// At a tag known at run time the same rule is checked then: a value that does not fit makes
// nothing; a tag without a name takes the dictionary's VR.
TEST_F(MakeElementTest, ATagKnownAtRunTimeIsCheckedThen) {
  struct Case {
    const char* what;
    iDDE* made;
    bool expected;
  };
  volatile uint32_t rows = tag::Rows, id = tag::PatientID, padding = tag::PixelPaddingValue;
  const Case cases[] = {
      {"US", MakeElementAt(le, rows, uint16_t{3}), true},
      {"US of int", MakeElementAt(le, rows, 3), false},
      {"US of text", MakeElementAt(le, rows, "3"), false},
      {"LO of number", MakeElementAt(le, id, uint16_t{3}), false},
      {"LO", MakeElementAt(le, id, std::string("P1")), true},
      {"LO empty", MakeElementAt(le, id), true},
      {"SS of US or SS", MakeElementAt(le, padding, int16_t{-1}), true},
      {"private creator LO", MakeElementAt(le, 0x00090010u, "CREATOR"), true},
      {"private data UN", MakeElementAt(le, 0x00091010u, std::vector<uint8_t>{1, 2}), true},
      {"private data of number", MakeElementAt(le, 0x00091010u, uint16_t{1}), false},
      {"overlay rows US", MakeElementAt(le, 0x60000010u, uint16_t{8}), true},
      {"overlay rows of text", MakeElementAt(le, 0x60000010u, "8"), false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<iDDE> owned(c.made);
    EXPECT_EQ(owned != nullptr, c.expected) << c.what;
  }
  std::unique_ptr<iDDE> typed(MakeElement<tag::Rows>(le, uint16_t{3})), untyped(MakeElementAt(le, rows, uint16_t{3}));
  EXPECT_EQ(Encoded(typed.get()), Encoded(untyped.get()));
  std::unique_ptr<iDDE> signedPadding(MakeElementAt(le, padding, int16_t{-1}));
  EXPECT_EQ(signedPadding->VR(), vr::SS);
}

}  // namespace
}  // namespace ORN_dicom
