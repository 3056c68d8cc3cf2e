// The explicit VR factories: VR dispatch, the long and short forms, sequences and items,
// pixel data native and encapsulated, big endian, and making elements from values.
#include <vector>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/io/explicit/TanExplicitDDEFactory.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/tests/Bytes.h"

namespace ORN_dicom {
namespace {

using testing::Bytes;
using testing::Owned;

// Every test gets a little endian and a big endian factory and the buffer that range reads parse
// from. The buffer is a member so that its bytes outlive Read; the next range read replaces it, so
// finish with one element before reading another from memory.
class ExplicitFactory : public ::testing::Test {
 protected:
  void SetUp() override { EnsureDDERegistry(); }
  template <class F>
  Owned Read(F& f, const Bytes& b, bool stream) {
    // The stream path also checks consumption: after a successful read the position must equal the
    // element's Size(). A stream left in a failed state reports -1, which becomes 0xFFFFFFFF and
    // fails the check too.
    if (stream) {
      auto in = b.stream();
      Owned e(f.MakeDDEFromStream(in));
      if (e != nullptr) {
        EXPECT_EQ(static_cast<uint32_t>(in.tellg()), e->Size());
      }
      return e;
    }
    FBuffer = b.copy();
    return Owned(f.MakeDDEFromRange(FBuffer.get(), FBuffer.get() + b.size()));
  }
  TanExplicitLEFactory le;
  TanExplicitBEFactory be;
  std::unique_ptr<uint8_t[]> FBuffer;
};

TEST_F(ExplicitFactory, EveryVRIsReadAndKeptWithItsWholeLength) {
  struct Case {
    const char* vr;
    std::string value;
    uint32_t size;
  };
  // Each size is the header plus the value as stored, odd lengths included. Short-form VRs have an
  // 8-byte header, so US with 3 bytes gives 8 + 3 = 11; long-form VRs have 12, so UR with 9
  // characters gives 12 + 9 = 21.
  const Case cases[] = {
      {"CS", "CT", 10},           {"US", std::string("\1\2\3", 3), 11}, {"US", "", 8},
      {"FD", std::string(8, '\0'), 16}, {"AT", std::string("\x28\0\x10\0", 4), 12},
      {"OB", "\1\2", 14},         {"OW", "\1\2", 14},                    {"UT", "text", 16},
      // Newer VRs: kept with their own VR.
      {"UC", "long text ", 22},   {"UR", "http://x/", 21},              {"OD", std::string(8, '\1'), 20},
      {"OL", std::string(4, '\1'), 16}, {"OV", std::string(8, '\1'), 20}, {"SV", std::string(8, '\1'), 20},
      {"UV", std::string(8, '\1'), 20},
  };
  for (const Case& c : cases) {
    for (bool stream : {false, true}) {
      Owned e = Read(le, Bytes().expl(0x0011, 0x1010, c.vr, c.value), stream);
      ASSERT_NE(e, nullptr) << c.vr;
      EXPECT_TRUE(e->IsValid()) << c.vr;
      EXPECT_EQ(e->VRText(), c.vr);
      EXPECT_EQ(e->Size(), c.size) << c.vr;
    }
  }
  // A VR without a class, and reserved bytes that hold anything.
  EXPECT_EQ(Read(le, Bytes().tag(0x0010, 0x0010).str("QQ").u16(0), false), nullptr);
  // The length must be taken from the four bytes after the reserved pair. Taking the pair itself
  // as a 16-bit length would give 0xCDAB instead of 2.
  Owned ob = Read(le, Bytes().tag(0x0009, 0x1010).str("OB").raw({0xAB, 0xCD}).u32(2).raw({1, 2}), false);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->GetLength(), 2u);
}

TEST_F(ExplicitFactory, SequencesItemsAndDelimiters) {
  Bytes item;
  item.item(0xFFFFFFFF).expl(0x0008, 0x1150, "UI", "1.2").itemEnd();
  Bytes sq;
  sq.tag(0x0008, 0x1115).str("SQ").u16(0).u32(0xFFFFFFFF).add(item).add(item).sequenceEnd();
  for (bool stream : {false, true}) {
    Owned e = Read(le, sq, stream);
    ASSERT_NE(e, nullptr);
    // Delimiters count as members: two items and the sequence delimiter make 3, and below, the UID
    // and the item delimiter make 2.
    ASSERT_EQ(e->GetSequence()->Count(), 3u);
    EXPECT_EQ(e->GetSequence()->At(0)->GetItem()->Count(), 2u);
    EXPECT_EQ(e->Size(), sq.size());
  }
  // A defined length of zero needs no delimiter, so the element is its 12-byte header alone.
  Owned empty = Read(le, Bytes().tag(0x0008, 0x1115).str("SQ").u16(0).u32(0), false);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Size(), 12u);
  // A sequence delimiter before the defined length is reached ends the sequence.
  Bytes early;
  early.tag(0x0008, 0x1115).str("SQ").u16(0).u32(100).sequenceEnd();
  EXPECT_NE(Read(le, early, false), nullptr);
  EXPECT_NE(Read(le, Bytes().itemEnd(), false), nullptr);
  // An item standing directly in another item, without a sequence between them, is refused.
  Bytes inItem;
  inItem.item(0xFFFFFFFF).item(0).itemEnd();
  EXPECT_EQ(Read(le, inItem, false), nullptr);
}

TEST_F(ExplicitFactory, UndefinedLengthUNHoldsImplicitItems) {
  Bytes items;
  items.item(0xFFFFFFFF).implicit(0x0010, 0x0010, "Doe^J ").implicit(0x0010, 0x0020, "42").itemEnd().sequenceEnd();
  // Undefined length decides here, not the VR: OB and UT outside pixel data are read as sequences
  // just like UN.
  for (const char* vr : {"UN", "OB", "UT"}) {
    Bytes b;
    b.tag(0x0011, 0x1010).str(vr).u16(0).u32(0xFFFFFFFF).add(items);
    for (bool stream : {false, true}) {
      Owned e = Read(le, b, stream);
      ASSERT_NE(e, nullptr) << vr;
      ASSERT_NE(e->GetSequence(), nullptr);
      // The size mixes both encodings: a 12-byte explicit header, then 8 for the item, 8 + 6 and 8
      // + 2 for its implicit elements, and 8 for each of the two delimiters, 60 in all.
      EXPECT_EQ(e->Size(), b.size());
      iDDE* name = e->GetSequence()->At(0)->GetItem()->At(0);
      EXPECT_EQ(name->GetString(), "Doe^J");
      EXPECT_EQ(name->HeaderSize(), 8u);
    }
  }
  // Content that is not items is refused, never read as an empty value.
  Bytes notItems;
  notItems.tag(0x0011, 0x1010).str("UN").u16(0).u32(0xFFFFFFFF).implicit(0x0010, 0x0010, "Doe ");
  EXPECT_EQ(Read(le, notItems, false), nullptr);
  EXPECT_EQ(Read(le, notItems, true), nullptr);
}

TEST_F(ExplicitFactory, PixelDataNativeAndEncapsulated) {
  Bytes native;
  native.expl(0x7FE0, 0x0010, "OW", "\1\2\3\4");
  Owned ow = Read(le, native, false);
  ASSERT_NE(ow, nullptr);
  EXPECT_EQ(ow->GetLength(), 4u);
  Bytes enc;
  enc.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFF).item(4).u32(0).item(3).raw({0xFF, 0xD8, 0xFF})
      .item(2).raw({0xD9, 0}).sequenceEnd();
  for (bool stream : {false, true}) {
    Owned e = Read(le, enc, stream);
    ASSERT_NE(e, nullptr);
    TanEPDValue* v = e->GetEncapsulatedPixelData();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Count(), 4u);  // offset table, two fragments, delimiter
    EXPECT_EQ(e->Size(), enc.size());
    // Index 0 is the offset table, so index 1 is the first fragment; its odd length of 3 is kept
    // without padding.
    EXPECT_EQ(v->At(1)->GetLength(), 3u);
  }
  // Fragments without the sequence delimiter, or running past the end: refused.
  Bytes cut;
  cut.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFF).item(0).item(40).raw({1, 2});
  EXPECT_EQ(Read(le, cut, false), nullptr);
  EXPECT_EQ(Read(le, cut, true), nullptr);
  // From memory, pixel data its maker does not take is made by its VR: defined-length UN is
  // kept as bytes. Of undefined length it is refused: its fragments are no data elements.
  Owned un = Read(le, Bytes().expl(0x7FE0, 0x0010, "UN", "\1\2\3\4"), false);
  ASSERT_NE(un, nullptr);
  EXPECT_EQ(un->VRText(), "UN");
  EXPECT_EQ(un->GetLength(), 4u);
  // UN takes the long form: 12 bytes of header and 4 of value.
  EXPECT_EQ(un->Size(), 16u);
  Bytes unEnc;
  unEnc.tag(0x7FE0, 0x0010).str("UN").u16(0).u32(0xFFFFFFFF).item(0).item(2).raw({0xFF, 0xD8}).sequenceEnd();
  EXPECT_EQ(Read(le, unEnc, false), nullptr);
  // Native pixel data is made as OB or OW only.
  const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(le.MakePixelData(vr::UN, 1, uint32_t{6}, static_cast<const void*>(pixels)), nullptr);
  Owned ob(le.MakePixelData(vr::OB, 1, uint32_t{6}, static_cast<const void*>(pixels)));
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->VRText(), "OB");
  // OW, AT and OF are converted from word or long arrays only; bytes under such a VR make nothing.
  for (uint16_t code : {vr::OW, vr::AT, vr::OF}) {
    // Four bytes would fill two words or one long exactly, so the refusal comes from the kind of
    // source element and not from its length.
    dde::LongBytes bytes(0x0009, 0x1010, code, "\1\2\3\4", 4);
    EXPECT_EQ(le.MakeDDEFromDDE(&bytes), nullptr) << code;
  }
}

TEST_F(ExplicitFactory, BigEndianKeepsStoredBytesAndDecodesThem) {
  Bytes b;
  b.big = true;
  b.tag(0x0028, 0x0010).str("US").u16(2).raw({0x01, 0x02});
  for (bool stream : {false, true}) {
    Owned e = Read(be, b, stream);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Tag(), tag::Rows);
    // The stored bytes 01 02 are 0x0102 = 258 in big endian; read as little endian they would give
    // 513. CopyTo must still write them in stored order, with the first value byte at offset 8,
    // after the short header.
    EXPECT_EQ(e->GetUShort(), 258);
    ASSERT_EQ(e->Size(), 10u);
    std::vector<unsigned char> out(e->Size());
    e->CopyTo(out.data());
    EXPECT_EQ(out[8], 0x01);
  }
  Bytes sq;
  sq.big = true;
  // The item has a defined length of 10, an 8-byte UI header plus 2 bytes of value, so it has no
  // item delimiter, while the sequence around it needs its own.
  sq.tag(0x0008, 0x1115).str("SQ").u16(0).u32(0xFFFFFFFF).item(10).tag(0x0008, 0x1150).str("UI").u16(2).str("1.")
      .sequenceEnd();
  Owned e = Read(be, sq, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Size(), sq.size());
}

TEST_F(ExplicitFactory, DeepNestingIsRefusedAlsoInsideUN) {
  // Sequences in items, explicit (SQ) or implicit inside an undefined-length UN.
  auto nested = [](const char* vr, int levels) {
    const bool explicitItems = std::string(vr) == "SQ";
    Bytes b;
    b.tag(0x0011, 0x1010).str(vr).u16(0).u32(0xFFFFFFFF);
    for (int i = 0; i < levels; ++i) {
      // Each level opens an item and a sequence inside it, both of undefined length. Explicit
      // items need the VR and reserved bytes before the length; implicit ones go straight from tag
      // to length.
      b.item(0xFFFFFFFF).tag(0x0011, 0x1010);
      if (explicitItems) b.str("SQ").u16(0);
      b.u32(0xFFFFFFFF);
    }
    // Closes from the inside out: each inner sequence, then the item that holds it. The outermost
    // sequence is closed last, on its own.
    for (int i = 0; i < levels; ++i) b.sequenceEnd().itemEnd();
    return b.sequenceEnd();
  };
  for (const char* vr : {"SQ", "UN"}) {
    for (bool stream : {false, true}) {
      // Only the two sides are pinned: 20 levels must be read and 100 refused, from memory and
      // from a stream. The exact limit lies somewhere between.
      EXPECT_NE(Read(le, nested(vr, 20), stream), nullptr) << vr;
      EXPECT_EQ(Read(le, nested(vr, 100), stream), nullptr) << vr;
    }
  }
}

TEST_F(ExplicitFactory, StreamMessageOfAnItemThatCannotBeMade) {
  Bytes b;
  // The empty item is the first member. The complete PN element stands where a second item should
  // begin, hence Item[2] in the message, which counts from 1.
  b.tag(0x0008, 0x1115).str("SQ").u16(0).u32(0xFFFFFFFF).item(0).tag(0x0010, 0x0010).str("PN").u16(2).str("AB");
  Owned e = Read(le, b, true);
  EXPECT_EQ(e, nullptr);
  EXPECT_STREQ(le.GetLastMessage(), "Cannot make Item[2] of SQ[0008,1115]");
}

TEST_F(ExplicitFactory, MakingElementsFromValues) {
  // The argument after the VR is the number of values. The given VR wins over US, the dictionary's
  // VR for this tag, which could not hold -2.
  Owned ss(le.MakeDDEWithVR(0x0028, 0x0010, "SS", 1, -2));
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->VR(), vr::SS);
  EXPECT_EQ(ss->GetShort(), -2);
  Owned ui(le.MakeDDE(0x0002, 0x0010, 1, "1.2.840.10008.1.2.1"));
  // The UID has 19 characters and is padded to 20, behind an 8-byte header.
  EXPECT_EQ(ui->Size(), 8u + 20u);
  Owned ut(le.MakeDDE(0x0040, 0xA160, 1, "text"));
  EXPECT_EQ(ut->HeaderSize(), 12u);
  Owned usBE(be.MakeDDE(0x0028, 0x0010, 1, 258));
  ASSERT_EQ(usBE->Size(), 10u);
  std::vector<unsigned char> out(usBE->Size());
  usBE->CopyTo(out.data());
  EXPECT_EQ(out[8], 0x01);
  EXPECT_EQ(out[9], 0x02);
  EXPECT_EQ(le.MakeDDEWithVR(0x0028, 0x0010, "QQ", 0), nullptr);
}

// Values as callers hand them over: texts joined, empty values without a delimiter, numbers cut
// to their width, bytes padded, items and sequences with their delimiters.
TEST_F(ExplicitFactory, MakingElementsFromCallersValues) {
  // Name parts are joined with "=". The five characters are padded to a length of 6, and GetString
  // leaves the pad out.
  Owned pn(le.MakeDDE(0x0010, 0x0010, 3, "A", "B", "C"));
  EXPECT_EQ(pn->GetString(), "A=B=C");
  EXPECT_EQ(pn->Length(), 6u);
  const struct {
    const char* first;
    const char* second;
    const char* text;
  } cs[] = {{"X", nullptr, "X\\"}, {nullptr, "Y", "Y"}};
  // A delimiter is written only once some text precedes it: "X" then null keeps the trailing
  // backslash, null then "Y" gives no leading one. Only the expected characters are compared, so
  // padding after "Y" does not matter.
  for (const auto& c : cs) {
    Owned e(le.MakeDDE(0x0008, 0x0060, 2, c.first, c.second));
    unsigned char out[16] = {};
    e->CopyTo(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 8, std::strlen(c.text)), c.text);
  }
  EXPECT_EQ(Owned(le.MakeDDE(0x0008, 0x0070, 0))->Length(), 0u);
  // Only the low 16 bits remain: 70000 - 65536 = 4464.
  EXPECT_EQ(Owned(le.MakeDDE(0x0028, 0x0010, 1, 70000))->GetUShort(), 4464);
  const unsigned char three[] = {1, 2, 3};
  // The byte count comes before the pointer; three bytes are padded to an even 4.
  EXPECT_EQ(Owned(le.MakeDDE(0x0009, 0x1001, 1, 3u, three))->Length(), 4u);
  Owned item(le.MakeDDE(0xFFFE, 0xE000, 1, 1));
  ASSERT_NE(item, nullptr);
  // An item made with a value has undefined length, so it must already hold its delimiter. One
  // made without values has length 0 instead.
  EXPECT_EQ(item->Length(), 0xFFFFFFFFu);
  ASSERT_EQ(item->GetItem()->Count(), 1u);
  EXPECT_EQ(item->GetItem()->At(0)->Tag(), tag::ItemDelimitationItem);
  EXPECT_EQ(Owned(le.MakeDDE(0xFFFE, 0xE000, 0))->Length(), 0u);
}

}  // namespace
}  // namespace ORN_dicom
