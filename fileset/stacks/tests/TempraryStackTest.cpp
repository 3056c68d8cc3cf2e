/*
 * Writes small DICOM images into a folder made for each test, builds stacks from their records and
 * checks which further images or frames a stack takes in. Add writes a file and appends its record
 * to the fake set; Offer reads that file's header back and hands record and header to the stack.
 * An accepted image becomes the one the next offer is measured from, so the order of offers
 * matters. Enhanced images take another path: their functional groups are loaded from the header,
 * and single frames are offered by index. File IDs are mostly bare names, which resolve only while
 * the test folder is the current folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/stacks/TanTempraryStack.h"
#include "fileset/testing/TestImages.h"
#include "platform/text/CForm.h"

using namespace ORN_dicom;
using ORN_dicom::testing::TestImage;
namespace fs = std::filesystem;

namespace {

// An image set held in memory. The tests reach into images directly, to append records or to
// change a file ID after the file is written.
class FakeImages : public iSTACK_IMAGES {
 public:
  int32_t Count() const override { return static_cast<int32_t>(images.size()); }
  TanStackImage At(int32_t i) const override {
    // The test that builds a stack on image 99 expects this exception type, so a bad index has to
    // throw rather than read past the vector.
    if (i < 0 || i >= Count()) throw std::out_of_range("vector");
    return images[static_cast<size_t>(i)];
  }
  // The copy takes the whole vector, so records added to this set later do not show up in the
  // clone.
  std::unique_ptr<iSTACK_IMAGES> Clone() const override { return std::make_unique<FakeImages>(*this); }
  std::vector<TanStackImage> images;
};

// Gives a sequence with exactly one item holding the elements; an empty list still gives one item,
// an empty one. Calls nest, the inner sequences being made first, and the caller has to insert the
// returned element somewhere.
iDDE* Sequence(iDDEFactory& f, uint16_t g, uint16_t e, std::vector<iDDE*> itemElements) {
  iDDE* sq = f.MakeSequence(g, e, 0);
  iDDE* item = f.MakeItem(0);
  for (iDDE* x : itemElements) item->GetItem()->Insert(x);
  sq->GetSequence()->Append(item);
  return sq;
}

// The values that differ between frames. z becomes the third coordinate of the position, with x
// and y 0, and spacing is used for both rows and columns.
struct Frame {
  const char* stackID;
  int inStack;
  double z;
  const char* spacing;
};

// An enhanced image whose per-frame items are given in file order.
void AddFunctionalGroups(TestImage& image, std::vector<Frame> frames, const char* concatenation = nullptr) {
  // With the position of the whole image removed, the planes can come only from the per-frame
  // items below.
  image.position.reset();
  image.numberOfFrames = std::to_string(frames.size());
  // The lambda runs when the image is written, after this function has returned, so it captures by
  // copy. The copies still hold bare char pointers, which must live until then; string literals
  // do.
  image.extra = [frames, concatenation](TanDDESet<iDDE>& data, iDDEFactory& f) {
    data.Insert(f.MakeDDE(0x0008, 0x0023, 1, "20240101"));
    data.Insert(f.MakeDDE(0x0008, 0x0033, 1, "101010"));
    if (concatenation) data.Insert(f.MakeDDE(0x0020, 0x9161, 1, concatenation));
    // Values common to all frames stand once in the shared groups: orientation, frame type and a
    // rescale with intercept 0 and slope 1.
    data.Insert(Sequence(
        f, 0x5200, 0x9229,
        {Sequence(f, 0x0020, 0x9116, {f.MakeDDE(0x0020, 0x0037, 1, "1\\0\\0\\0\\1\\0")}),
         Sequence(f, 0x0020, 0x9071, {f.MakeDDE(0x0020, 0x9072, 1, "U")}),
         Sequence(f, 0x0018, 0x9329, {f.MakeDDE(0x0008, 0x9007, 1, "ORIGINAL\\PRIMARY\\AXIAL\\NONE")}),
         Sequence(f, 0x0028, 0x9145,
                  {f.MakeDDE(0x0028, 0x1052, 1, "0"), f.MakeDDE(0x0028, 0x1053, 1, "1"),
                   f.MakeDDE(0x0028, 0x1054, 1, "US")})}));
    // Items are appended in the order of the vector, whatever their in-stack numbers say; this is
    // what lets a test put file order and stack order at odds.
    iDDE* perFrame = f.MakeSequence(0x5200, 0x9230, 0);
    for (const Frame& fr : frames) {
      iDDE* item = f.MakeItem(0);
      iDDE* content = Sequence(f, 0x0020, 0x9111,
                               {f.MakeDDE(0x0020, 0x9056, 1, fr.stackID), f.MakeDDE(0x0020, 0x9057, 1, fr.inStack)});
      item->GetItem()->Insert(content);
      // A z of 5 gives the text 0\0\5.000000.
      const std::string position = "0\\0\\" + platform::FormatC("%f", fr.z);
      item->GetItem()->Insert(Sequence(f, 0x0020, 0x9113, {f.MakeDDE(0x0020, 0x0032, 1, position.c_str())}));
      const std::string spacing = std::string(fr.spacing) + "\\" + fr.spacing;
      item->GetItem()->Insert(Sequence(f, 0x0028, 0x9110, {f.MakeDDE(0x0028, 0x0030, 1, spacing.c_str())}));
      perFrame->GetSequence()->Append(item);
    }
    data.Insert(perFrame);
  };
}

class TempraryStack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and a random number keep tests running at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() / ("fileset_stacks_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                                             std::to_string(std::random_device{}()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Referenced File IDs are relative to the file-set folder, the current folder while stacks
    // are built.
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    // Leaves the folder before deleting it, since some systems refuse to remove the current
    // folder.
    fs::current_path(previous_);
    // Setting KEEP in the environment, to whatever value, leaves the written files for inspection.
    if (!getenv("KEEP")) fs::remove_all(folder_);
  }

  // Writes the image and adds its record to the fake set; returns its index.
  int32_t Add(TestImage image, int32_t frames = 1) {
    // The number in the name is the index returned below: the first image is img0.dcm with index
    // 0.
    const std::string name = "img" + std::to_string(images_.images.size()) + ".dcm";
    const std::string path = (folder_ / name).string();
    EXPECT_TRUE(ORN_dicom::testing::WriteTestImage(path, image));
    TanStackImage record;
    record.sopClassUID = image.sopClass;
    record.fileID = name;
    record.imageType = image.imageType;
    // Taken from the argument, not from the image, so a test can give a record a frame count its
    // file does not have, such as -1.
    record.numberOfFrames = frames;
    record.instanceNumber = image.instanceNumber.value_or(0);
    images_.images.push_back(record);
    return static_cast<int32_t>(images_.images.size() - 1);
  }
  // Loads the header by the record's file ID, an empty string meaning success, and returns the
  // stack's answer. An accepted image changes the stack; a refused one leaves its last position
  // and number as they were.
  bool Offer(TanTempraryStack& stack, int32_t i) {
    TanDicomFileObject file;
    EXPECT_EQ(file.LoadHeaderFromFile(images_.images[static_cast<size_t>(i)].fileID, false), "");
    return stack.AcceptsImage(images_.images[static_cast<size_t>(i)], &file);
  }
  static TestImage At(double z, int32_t number) {
    TestImage image;
    image.position = std::vector<double>{0, 0, z};
    image.instanceNumber = number;
    return image;
  }

  fs::path folder_, previous_;
  FakeImages images_;
  // Each test gets a fixture of its own, so a rule changed in one test does not reach another.
  TanStackRules rules_;
};

}  // namespace

TEST_F(TempraryStack, StepContinuityAlongOneAxis) {
  const int32_t first = Add(At(0, 1));
  TanTempraryStack stack(images_, first, rules_);
  EXPECT_EQ(stack.Modality, "CT");
  EXPECT_TRUE(Offer(stack, Add(At(5, 2))));
  EXPECT_TRUE(Offer(stack, Add(At(10, 3))));
  // The refusal leaves the last member at 10 with number 3, so the next offer is measured from
  // there again and may reuse number 4. Its step is off by 0.2 and passes, while this one is off
  // by 0.4.
  EXPECT_FALSE(Offer(stack, Add(At(15.4, 4))));  // step 5.4 against 5
  EXPECT_TRUE(Offer(stack, Add(At(15.2, 4))));   // step 5.2 against 5
  EXPECT_FALSE(Offer(stack, Add(At(15.2, 5))));  // same position as the last member
  EXPECT_EQ(stack.LastInstanceNumber, 4);
  EXPECT_EQ(stack.NumberStep, 1);
}

TEST_F(TempraryStack, MembershipByInstanceNumbers) {
  // With image planes, numbers may skip (rule c); without them the step must hold (rule a).
  TanTempraryStack planes(images_, Add(At(0, 1)), rules_);
  EXPECT_TRUE(Offer(planes, Add(At(5, 2))));
  EXPECT_TRUE(Offer(planes, Add(At(10, 3))));
  EXPECT_TRUE(Offer(planes, Add(At(15, 5))));
  // The position continues the step of 5, so only the number going back from 5 to 4 can refuse it.
  EXPECT_FALSE(Offer(planes, Add(At(20, 4))));

  TestImage flat = At(0, 1);
  flat.position.reset();
  TanTempraryStack noPlanes(images_, Add(flat), rules_);
  flat.instanceNumber = 2;
  EXPECT_TRUE(Offer(noPlanes, Add(flat)));
  // The first two members set a step of 1. From 2 to 4 is a step of 2 and is refused; 3 then still
  // fits, because the last number has stayed 2.
  flat.instanceNumber = 4;
  EXPECT_FALSE(Offer(noPlanes, Add(flat)));
  flat.instanceNumber = 3;
  EXPECT_TRUE(Offer(noPlanes, Add(flat)));

  // Instance Number 0 twice satisfies the step rule.
  TestImage zero = flat;
  zero.instanceNumber = 0;
  TanTempraryStack zeros(images_, Add(zero), rules_);
  EXPECT_TRUE(Offer(zeros, Add(zero)));
}

// The stack keeps the first member's presentation LUTs, read with its file: the shape and the
// tables of the sequence's items.
TEST_F(TempraryStack, FirstMembersPresentationLUTsAreKept) {
  TestImage image = At(0, 1);
  image.extra = [](TanDDESet<iDDE>& data, iDDEFactory& f) {
    data.Insert(f.MakeDDE(0x2050, 0x0020, 1, "INVERSE"));
    // The descriptor gives 4 entries, first input value 0 and 16 bits, so input 2 maps to the
    // third entry, 200.
    data.Insert(Sequence(f, 0x2050, 0x0010,
                         {f.MakeDDE(0x0028, 0x3002, 3, 4, 0, 16), f.MakeDDE(0x0028, 0x3006, 4, 0, 100, 200, 300)}));
  };
  TanTempraryStack stack(images_, Add(image), rules_);
  ASSERT_EQ(stack.PresentationLUTs.GetCount(), 2);
  int shapes = 0, tables = 0;
  // Counts both kinds instead of expecting one order: kind 2 is the shape, whose value is -1 for
  // INVERSE, and the other is the table.
  for (int32_t i = 0; i < stack.PresentationLUTs.GetCount(); ++i) {
    const ndl::iDICOM_PRESENTATION_LUT& lut = *stack.PresentationLUTs.At(static_cast<uint32_t>(i));
    if (lut.GetDataKind() == 2) {
      ++shapes;
      EXPECT_EQ(lut.GetShape(), -1);
    } else {
      ++tables;
      EXPECT_EQ(lut.Map(2), 200);
    }
  }
  EXPECT_EQ(shapes, 1);
  EXPECT_EQ(tables, 1);
  TanTempraryStack plain(images_, Add(At(5, 2)), rules_);
  EXPECT_TRUE(plain.PresentationLUTs.IsEmpty());
}

TEST_F(TempraryStack, UltrasoundMammographyAndOtherClassesNeverJoin) {
  for (const char* modality : {"US", "MG"}) {
    TestImage image = At(0, 1);
    image.modality = modality;
    TanTempraryStack stack(images_, Add(image), rules_);
    // The second image has the same modality and a fitting position and number, so the refusal
    // comes from the modality itself and not from a mismatch.
    image = At(5, 2);
    image.modality = modality;
    EXPECT_FALSE(Offer(stack, Add(image))) << modality;
  }
  TanTempraryStack ct(images_, Add(At(0, 1)), rules_);
  TestImage mr = At(5, 2);
  // Only the SOP class differs from the CT stack here, and only the modality in the next image, so
  // each is tested alone.
  mr.sopClass = "1.2.840.10008.5.1.4.1.1.4";
  EXPECT_FALSE(Offer(ct, Add(mr)));
  TestImage other = At(5, 2);
  other.modality = "MR";
  EXPECT_FALSE(Offer(ct, Add(other)));
}

TEST_F(TempraryStack, PixelSpacingAndSpatialSwitch) {
  TanTempraryStack stack(images_, Add(At(0, 1)), rules_);
  TestImage near = At(5, 2);
  near.spacing = {0.5009, 0.5009};
  EXPECT_TRUE(Offer(stack, Add(near)));
  // Position 10 and number 3 would continue the stack, which leaves the spacing to decide: the
  // limit lies between 0.5009 and 0.501.
  TestImage far = At(10, 3);
  far.spacing = {0.501, 0.501};
  EXPECT_FALSE(Offer(stack, Add(far)));

  // Without the spatial tests any position passes.
  rules_.regular_spatial_stack_discernment = false;
  TanTempraryStack loose(images_, Add(At(0, 1)), rules_);
  EXPECT_TRUE(Offer(loose, Add(At(100, 2))));
  // The steps are 100 and then -103, which the spatial tests would refuse; the instance numbers
  // still run 1, 2, 3.
  EXPECT_TRUE(Offer(loose, Add(At(-3, 3))));
}

TEST_F(TempraryStack, MultiFrameImagesAndBadFrameCounts) {
  TestImage image = At(0, 1);
  image.numberOfFrames = "3";
  const int32_t three = Add(image, 3);
  images_.images[static_cast<size_t>(three)].fileID = (folder_ / "missing.dcm").string();  // nothing is read
  TanTempraryStack stack(images_, three, rules_);
  // The two lists run in parallel, one entry per frame: the image's index repeated, and the frame
  // number counted from 0.
  EXPECT_EQ(std::vector<int32_t>(stack.ImageIndexes.begin(), stack.ImageIndexes.end()),
            (std::vector<int32_t>{three, three, three}));
  EXPECT_EQ(std::vector<int32_t>(stack.FrameNumbers.begin(), stack.FrameNumbers.end()), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_FALSE(Offer(stack, Add(At(5, 2))));

  // A count that is zero, negative or too large gives an empty stack rather than an exception, and
  // that stack takes no image.
  for (int32_t frames : {0, -1, 70000, 2147483647}) {
    const int32_t i = Add(At(0, 1), frames);
    TanTempraryStack bad(images_, i, rules_);
    EXPECT_TRUE(bad.IsEmpty()) << frames;
    // A pointer that is not null, and must not be followed, shows that a failing MakeIcon sets its
    // output to null itself.
    iDDE* icon = reinterpret_cast<iDDE*>(1);
    EXPECT_FALSE(bad.MakeIcon(icon, 128, 128, 0));
    EXPECT_EQ(icon, nullptr);
    EXPECT_FALSE(Offer(bad, Add(At(5, 2))));
  }
}

TEST_F(TempraryStack, UnreadableFirstImageThrows) {
  const int32_t i = Add(At(0, 1));
  images_.images[static_cast<size_t>(i)].fileID = (folder_ / "missing.dcm").string();
  // Caught by hand so that the message can be compared as well as the type. Unlike the multi-frame
  // image above, a single-frame one has its file read during construction.
  try {
    TanTempraryStack stack(images_, i, rules_);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "temprary-stack-initializetion-error");
  }
  EXPECT_THROW(TanTempraryStack(images_, 99, rules_), std::out_of_range);
}

TEST_F(TempraryStack, TextTests) {
  TestImage image = At(0, 1);
  image.sopClass = "1.2.840.10008.5.1.4.1.1.77.1.4";
  image.imageType = "DERIVED\\SECONDARY\\LOCALIZER";
  TanTempraryStack stack(images_, Add(image), rules_);
  EXPECT_TRUE(stack.IsSecondaryCapture());
  // Asking about a localizer type is not enough: the stack's own first image is derived, and the
  // answer is no.
  EXPECT_FALSE(stack.IsLocalizer("ORIGINAL\\PRIMARY\\LOCALIZER"));
  EXPECT_TRUE(stack.IsDerivedSecondary("DERIVED\\SECONDARY"));
  EXPECT_FALSE(stack.IsDerivedSecondary("DERIVED\\PRIMARY"));

  TestImage scout = At(0, 1);
  scout.imageType = "ORIGINAL\\PRIMARY\\ LOCALIZER ";
  TanTempraryStack localizer(images_, Add(scout), rules_);
  // LOCALIZER counts as the third value, with a further value allowed after it; in second place,
  // as in the next check, it does not. The blanks around it in the first member's type do not
  // matter.
  EXPECT_TRUE(localizer.IsLocalizer("ORIGINAL\\PRIMARY\\LOCALIZER\\X"));
  EXPECT_FALSE(localizer.IsLocalizer("ORIGINAL\\LOCALIZER"));
  // A localizer joins whatever its number and position.
  scout.instanceNumber = 0;
  // Number 0 after 1 and an unchanged position would both keep an ordinary image out.
  EXPECT_TRUE(Offer(localizer, Add(scout)));
}

TEST_F(TempraryStack, ConditionsCheckTheVRBeforeCountingValues) {
  TestImage image = At(0, 1);
  image.extra = [](TanDDESet<iDDE>& data, iDDEFactory& f) {
    data.Insert(f.MakeDDE(0x0018, 0x0088, 1, "2.5"));  // DS
    data.Insert(f.MakeDDE(0x0028, 0x0034, 1, "1\\1"));  // IS pixel aspect ratio
    data.Insert(Sequence(f, 0x0008, 0x1140, {}));      // SQ
    const unsigned char bytes[4] = {1, 2, 3, 4};
    // The VR is given outright because the tag is a private one, which the standard's dictionary
    // does not list.
    data.Insert(f.MakeDDEWithVR(0x0009, 0x0010, "OB", 1, uint32_t{4}, static_cast<const void*>(bytes)));
  };
  const int32_t i = Add(image);
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(images_.images[static_cast<size_t>(i)].fileID, false), "");
  // Index 0 tests the whole text, where a part is enough, even one spanning two values such as
  // PRIMARY\AX. From 1 up the index picks one value, and one match in the list suffices; an index
  // past the last value fails. Decimal values compare as numbers, 2.50 equalling 2.5. Sequences
  // and OB bytes do not match.
  struct Case {
    uint32_t tag;
    int32_t index;
    std::vector<std::string> values;
    bool holds;
  } cases[] = {
      {tag::ImageType, 0, {"PRIMARY\\AX"}, true},
      {tag::ImageType, 3, {"SAG", "AXIAL"}, true},
      {tag::ImageType, 4, {"AXIAL"}, false},
      {tag::ImageType, 2, {"ORIGINAL"}, false},
      {tag::SpacingBetweenSlices, 1, {"2.50"}, true},
      {tag::SpacingBetweenSlices, 1, {"2.4"}, false},
      {tag::Rows, 1, {"4"}, true},
      {tag::ReferencedImageSequence, 1, {"x"}, false},
      {0x00090010, 1, {"1"}, false},
      {tag::InstanceNumber, 0, {"1"}, true},
      {tag::SliceLocation, 0, {"1"}, false},
  };
  for (const Case& c : cases) {
    // The condition takes its values first, then tag and index, unlike the order in Case.
    TanStackCondition condition{c.values, c.tag, c.index};
    EXPECT_EQ(ConditionHolds(condition, file), c.holds) << std::hex << c.tag << " " << c.index;
  }
}

TEST_F(TempraryStack, FramesComparedWithTheFirstMembersOwnEntryAfterSorting) {
  // File order: in-stack 3, 1, 2; sorted: the frames numbered 2, 3, 1. The frame numbered 3
  // has another pixel spacing than the first member (frame 2).
  TestImage image = At(0, 1);
  AddFunctionalGroups(image, {{"1", 3, 10, "0.5"}, {"1", 1, 0, "0.5"}, {"1", 2, 5, "0.7"}});
  const int32_t i = Add(image, 3);
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(images_.images[static_cast<size_t>(i)].fileID, false), "");
  ndl::TanFunctionalGroupsModule groups;
  ASSERT_TRUE(groups.Initialize(file));
  // Sorting comes before the stack is built, because the frame index given to the constructor and
  // to AcceptsFrame counts in sorted order.
  groups.Front()->SortFrames();
  TanTempraryStack stack(images_, i, 0, groups, rules_);
  // Sorted entry 0 is in-stack position 1, which is the second item in the file and so frame 1
  // counted from 0.
  EXPECT_EQ(stack.FrameNumbers.front(), 1);
  EXPECT_EQ(stack.StackID, "1");
  EXPECT_EQ(stack.LastInStackPosition, 1);
  EXPECT_FALSE(stack.AcceptsFrame(i, 1, groups, &file));  // 0.7 against the first member's 0.5
  // Sorted entry 2 is in-stack position 3 with spacing 0.5. It may join although position 2 was
  // refused, and the last position goes from 1 straight to 3.
  EXPECT_TRUE(stack.AcceptsFrame(i, 2, groups, &file));
  EXPECT_EQ(stack.LastInStackPosition, 3);
}

TEST_F(TempraryStack, FramesOfOtherStackIDsAndImages) {
  TestImage image = At(0, 1);
  AddFunctionalGroups(image, {{"1", 1, 0, "0.5"}, {"2", 1, 0, "0.5"}});
  const int32_t i = Add(image, 2);
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(images_.images[static_cast<size_t>(i)].fileID, false), "");
  ndl::TanFunctionalGroupsModule groups;
  ASSERT_TRUE(groups.Initialize(file));
  groups.Front()->SortFrames();
  TanTempraryStack strict(images_, i, 0, groups, rules_);
  EXPECT_FALSE(strict.AcceptsFrame(i, 1, groups, &file));
  // Added only after strict has answered. With a condition that holds, a frame of stack ID 2 may
  // join a stack that began with ID 1.
  rules_.conditions.push_back({{"CT"}, tag::Modality, 0});
  TanTempraryStack stack(images_, i, 0, groups, rules_);
  EXPECT_TRUE(stack.AcceptsFrame(i, 1, groups, &file));

  // A frame of another image needs the same non-empty Concatenation UID.
  TestImage second = At(0, 2);
  second.sopInstance = "1.2.3.4.100.2";
  // No concatenation is passed for either image, so neither has the UID; two absent UIDs do not
  // count as the same.
  AddFunctionalGroups(second, {{"1", 2, 0, "0.5"}});
  const int32_t j = Add(second, 1);
  TanDicomFileObject other;
  ASSERT_EQ(other.LoadHeaderFromFile(images_.images[static_cast<size_t>(j)].fileID, false), "");
  ndl::TanFunctionalGroupsModule otherGroups;
  // A single frame needs no sorting, so index 0 is the same in both orders.
  ASSERT_TRUE(otherGroups.Initialize(other));
  EXPECT_FALSE(stack.AcceptsFrame(j, 0, otherGroups, &other));
}
