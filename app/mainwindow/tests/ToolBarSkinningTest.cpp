// Tool-bar and menu skins from XML sections with real widgets (offscreen); the pictures are the
// English module's bitmap resources (16 x 16 on a magenta ground).
#include <gtest/gtest.h>

#include <stdexcept>

#include <memory>
#include <string>

#include "app/mainwindow/ToolBarSkinning.h"
#include "platform/resources/ResourceModule.h"
#include "platform/vcl/Forms.h"

using namespace app;

namespace {

// A derived button class, which the skin leaves alone.
class TCustomToolButton : public TToolButton {
 public:
  using TToolButton::TToolButton;
};

// Gives the tests a form that owns a tool bar, its buttons and four empty image lists, plus the
// language module the pictures come from. The skin under test gets the form and not the lists, so
// lists and buttons have to be reachable through their component names. The tests of the menu
// functions build on this fixture too.
class Skinning : public ::testing::Test {
 protected:
  // A failed module load ends this method early with the widgets still null. The test body is then
  // skipped but TearDown still runs, which is why it checks module_ before freeing it.
  void SetUp() override {
    module_ = platform::LoadResourceModule("Lingopack_English.dll");
    ASSERT_NE(module_, nullptr) << "Lingopack_English.dll beside the tests";
    for (const char* name : {"ilNormal16x16", "ilStore16x16", "ilHot16x16", "ilDisabled16x16"}) {
      auto* list = new TImageList(&owner_);
      list->SetName(name);
    }
    bar_ = new TToolBar(&owner_);
    bar_->SetParent(&owner_);
    zoom_ = Button("tbZoom");
    pan_ = Button("tbPan");
    lock_ = Button("tbLock");
    // The check style lets this button stay down, so it is the one used for pressed pictures.
    lock_->SetStyle(tbsCheck);
  }
  void TearDown() override {
    if (module_) platform::FreeResourceModule(module_);
  }
  TToolButton* Button(const char* name) {
    auto* b = new TToolButton(&owner_);
    b->SetName(name);
    b->SetParent(bar_);
    return b;
  }
  // Gives null when the form has no component of that name or when the component is not an image
  // list.
  TImageList* List(const char* name) { return dynamic_cast<TImageList*>(owner_.FindComponent(name)); }
  // The colour of a list's picture at a point, transparent pixels as -1.
  long PixelOf(TImageList* list, int index, int x, int y) {
    // Returns -2 when the list has no picture at the index, so a missing picture is not mistaken
    // for a transparent pixel. Otherwise the four bytes of a pixel are blue, green, red and alpha,
    // and the result has red in the low byte: blue 0x10, green 0x20 and red 0x30 give 0x102030.
    TBitmap bitmap;
    if (!list->GetBitmap(index, &bitmap)) return -2;
    const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return p[3] == 0 ? -1 : (p[2] | p[1] << 8 | p[0] << 16);
  }
  // The width and height are the button size for a section that names none. With 24 x 24 the list
  // pictures come out at 16 x 16, the size of the module's bitmaps.
  void Skin(const std::wstring& section, int width = 24, int height = 24) {
    SkinToolBar(&owner_, module_, section, bar_, width, height);
  }

  HMODULE module_ = nullptr;
  TForm owner_{nullptr};
  TToolBar* bar_ = nullptr;
  TToolButton *zoom_ = nullptr, *pan_ = nullptr, *lock_ = nullptr;
};

TEST_F(Skinning, SectionSizesButtonsAndLists) {
  // Pictures are 8 pixels smaller than the button in both directions: a 40 x 32 button gives 32 x
  // 24 pictures, in all four lists alike.
  Skin(L"<tbX button_height=\"32\" button_width=\"40\"><tbZoom image=\"MENU_ZOOM\"/></tbX>");
  EXPECT_EQ(bar_->ButtonWidth, 40);
  EXPECT_EQ(bar_->ButtonHeight, 32);
  for (const char* name : {"ilNormal16x16", "ilStore16x16", "ilHot16x16", "ilDisabled16x16"}) {
    EXPECT_EQ(List(name)->Width, 32) << name;
    EXPECT_EQ(List(name)->Height, 24) << name;
  }
}

TEST_F(Skinning, DefaultsAndClampedSizes) {
  struct Case {
    std::wstring attributes;
    int width, height;
  };
  // The first case takes both sizes from the arguments of Skin. In the third only the height is
  // given and is negative, so the height is raised to the minimum while the width falls back to
  // 24.
  const Case cases[] = {{L"", 24, 24},
                        {L"button_height=\"5\" button_width=\"2\"", kMinimumButtonSize, kMinimumButtonSize},
                        {L"button_height=\"-40\"", 24, kMinimumButtonSize},
                        // Letters read as 0 (the leading decimal value), clamped as any small size.
                        {L"button_height=\"x\"", 24, kMinimumButtonSize}};
  // The same bar is skinned again on each pass. The second case leaves its width at the minimum,
  // and the third still expects 24, so the fallback must come from the arguments and not from the
  // bar's present size.
  for (const Case& c : cases) {
    Skin(L"<tbX " + c.attributes + L"><tbZoom image=\"MENU_ZOOM\"/></tbX>");
    EXPECT_EQ(bar_->ButtonWidth, c.width);
    EXPECT_EQ(bar_->ButtonHeight, c.height);
    // Holds as long as kMinimumButtonSize is greater than 8; at or below that, the smallest button
    // would leave no height for a picture.
    EXPECT_GE(List("ilNormal16x16")->Height, 1);
    EXPECT_EQ(List("ilNormal16x16")->Height, c.height - 8);
  }
}

TEST_F(Skinning, ImageOnlyButtonShowsTheSamePictureDownOrUp) {
  Skin(L"<tbX><tbZoom image=\"MENU_ZOOM\"/></tbX>");
  TImageList *normal = List("ilNormal16x16"), *store = List("ilStore16x16");
  EXPECT_EQ(normal->Count(), 1);
  EXPECT_EQ(store->Count(), 1);
  const TToolButtonImages* record = ButtonImagesOf(zoom_);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->normalIndex, 0);
  // An index of -1 marks a button without a pressed picture, so the update below has nothing to
  // swap in and the pixel must stay as it was.
  EXPECT_EQ(record->pressedIndex, -1);
  EXPECT_EQ(zoom_->ImageIndex(), 0);
  const long before = PixelOf(normal, 0, 8, 8);
  UpdateToggleButtonImage(zoom_, normal, store, true);
  EXPECT_EQ(PixelOf(normal, 0, 8, 8), before);
  EXPECT_EQ(bar_->Images, normal);
  // The magenta ground is transparent.
  EXPECT_EQ(PixelOf(normal, 0, 0, 15), -1);
}

TEST_F(Skinning, PressedPictureShowsAtOnceWhenDownAndSwapsBack) {
  // The button goes down before the skin is applied, so the skin itself has to put the pressed
  // picture into the normal list. No update call comes before the first comparison.
  lock_->SetDown(true);
  Skin(L"<tbX><tbLock image=\"MENU_LOCK\" pressed=\"MENU_UNLOCK\"/></tbX>");
  TImageList *normal = List("ilNormal16x16"), *store = List("ilStore16x16");
  const TToolButtonImages* record = ButtonImagesOf(lock_);
  ASSERT_NE(record, nullptr);
  // The record's normal and pressed indices point into the store list, which keeps both pictures
  // unchanged. The normal list has a single slot for the button, and the swap overwrites that slot
  // from the store.
  EXPECT_EQ(record->normalIndex, 0);
  EXPECT_EQ(record->pressedIndex, 1);
  // The normal list shows the pressed picture while the button is down.
  bool same = true;
  // Compares the whole 16 x 16 picture and stops at the first pixel that differs.
  for (int y = 0; y < 16 && same; ++y)
    for (int x = 0; x < 16 && same; ++x) same = PixelOf(normal, 0, x, y) == PixelOf(store, 1, x, y);
  EXPECT_TRUE(same);
  // Releasing the button copies the picture at store index 0 back into the slot that showed index
  // 1.
  UpdateToggleButtonImage(lock_, normal, store, false);
  same = true;
  for (int y = 0; y < 16 && same; ++y)
    for (int x = 0; x < 16 && same; ++x) same = PixelOf(normal, 0, x, y) == PixelOf(store, 0, x, y);
  EXPECT_TRUE(same);
}

TEST_F(Skinning, HotAndDisabledListsStayInStepWithTheNormalList) {
  // Zoom has no disabled picture and Pan no hot one, yet both lists must reach two entries. A tool
  // bar uses one image index for its normal, hot and disabled lists, so a gap would shift the
  // pictures of later buttons. Lock has no normal picture and therefore adds no entry to any of
  // the three.
  Skin(L"<tbX><tbZoom image=\"MENU_ZOOM\" hot=\"MENU_FIT\"/><tbPan image=\"MENU_PAN\" disabled=\"MENU_HIDE\"/>"
       L"<tbLock hot=\"MENU_LOCK\"/></tbX>");
  EXPECT_EQ(List("ilNormal16x16")->Count(), 2);
  EXPECT_EQ(List("ilHot16x16")->Count(), 2);
  EXPECT_EQ(List("ilDisabled16x16")->Count(), 2);
  EXPECT_EQ(ButtonImagesOf(pan_)->hotIndex, pan_->ImageIndex());
  EXPECT_EQ(ButtonImagesOf(pan_)->disabledIndex, pan_->ImageIndex());
  EXPECT_EQ(ButtonImagesOf(lock_)->hotIndex, -1);  // a hot picture without a normal one
  EXPECT_EQ(bar_->HotImages, List("ilHot16x16"));
  EXPECT_EQ(bar_->DisabledImages, List("ilDisabled16x16"));
}

// A picture that goes into several lists, or serves two buttons, is decoded once: each list
// still shows it, and the pressed picture swapped into the normal list leaves the others alone.
TEST_F(Skinning, OnePictureInSeveralListsStaysTheSameInEach) {
  lock_->SetDown(true);
  Skin(L"<tbX><tbZoom image=\"MENU_LOCK\"/><tbLock image=\"MENU_LOCK\" pressed=\"MENU_UNLOCK\"/></tbX>");
  TImageList *normal = List("ilNormal16x16"), *store = List("ilStore16x16"), *hot = List("ilHot16x16"),
             *disabled = List("ilDisabled16x16");
  // Compares all 256 pixels of two pictures, which may sit in different lists at different
  // indices.
  const auto sameAs = [&](TImageList* list, int index, TImageList* other, int otherIndex) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (PixelOf(list, index, x, y) != PixelOf(other, otherIndex, x, y)) return false;
    return true;
  };
  // Decoded alone, as a skin of one button.
  TForm aloneOwner{nullptr};
  // The reference picture is made on a form of its own with lists of the same names. Lookup by
  // name then finds these lists, and the ones under test stay untouched.
  auto* aloneList = new TImageList(&aloneOwner);
  aloneList->SetName("ilNormal16x16");
  for (const char* name : {"ilStore16x16", "ilHot16x16", "ilDisabled16x16"}) (new TImageList(&aloneOwner))->SetName(name);
  auto* aloneBar = new TToolBar(&aloneOwner);
  aloneBar->SetParent(&aloneOwner);
  auto* alone = new TToolButton(&aloneOwner);
  alone->SetName("tbZoom");
  alone->SetParent(aloneBar);
  SkinToolBar(&aloneOwner, module_, L"<tbX><tbZoom image=\"MENU_LOCK\"/></tbX>", aloneBar, 24, 24);
  // These are positions in the normal, hot and disabled lists. The store list is addressed through
  // the button's record instead.
  const int zoom = zoom_->ImageIndex(), lock = lock_->ImageIndex();
  EXPECT_TRUE(sameAs(normal, zoom, aloneList, 0));
  // The section names no hot or disabled picture, so both lists must have been filled with the
  // normal one.
  EXPECT_TRUE(sameAs(hot, zoom, aloneList, 0));
  EXPECT_TRUE(sameAs(disabled, zoom, aloneList, 0));
  EXPECT_TRUE(sameAs(hot, lock, aloneList, 0));
  EXPECT_TRUE(sameAs(disabled, lock, aloneList, 0));
  EXPECT_TRUE(sameAs(store, ButtonImagesOf(lock_)->normalIndex, aloneList, 0));
  // The lock is down: the normal list shows its pressed picture, the hot list its own.
  EXPECT_TRUE(sameAs(normal, lock, store, ButtonImagesOf(lock_)->pressedIndex));
  // Shows that the two pictures really differ; without this, the comparisons around the swap could
  // pass with no swap at all.
  EXPECT_FALSE(sameAs(normal, lock, hot, lock));
  UpdateToggleButtonImage(lock_, normal, store, false);
  EXPECT_TRUE(sameAs(normal, lock, aloneList, 0));
  EXPECT_TRUE(sameAs(normal, zoom, aloneList, 0));
}

TEST_F(Skinning, MissingBitmapGivesATransparentPictureInItsPlace) {
  // The unknown bitmap still takes index 0. Pan therefore gets index 1 and does not slide into
  // Zoom's place.
  Skin(L"<tbX><tbZoom image=\"NO_SUCH_BITMAP\"/><tbPan image=\"MENU_PAN\"/></tbX>");
  TImageList* normal = List("ilNormal16x16");
  ASSERT_EQ(normal->Count(), 2);
  EXPECT_EQ(PixelOf(normal, 0, 0, 0), -1);
  EXPECT_EQ(PixelOf(normal, 0, 15, 15), -1);
  EXPECT_EQ(pan_->ImageIndex(), 1);
}

TEST_F(Skinning, BrokenSectionsAndMissingListsChangeNothing) {
  // Sets values a skin would normally replace, so that a partly applied section shows up. The
  // sections are an empty one, one with mismatched tags and one whose normal_il names a list the
  // form lacks; each must be given up before the bar or a list is changed.
  auto* designed = new TImageList(&owner_);
  bar_->Images = designed;
  bar_->ButtonWidth = 30;
  bar_->AutoSize = true;
  const std::wstring sections[] = {L"", L"<tbX><unclosed></tbX>",
                                   L"<tbX normal_il=\"ilNoSuchList\"><tbZoom image=\"MENU_ZOOM\"/></tbX>"};
  for (const std::wstring& section : sections) {
    Skin(section);
    EXPECT_EQ(bar_->Images, designed);
    EXPECT_EQ(bar_->ButtonWidth, 30);
    EXPECT_TRUE(bar_->AutoSize);
    EXPECT_EQ(List("ilNormal16x16")->Count(), 0);
  }
}

TEST_F(Skinning, EmptyNormalListKeepsThePreviousImages) {
  auto* designed = new TImageList(&owner_);
  bar_->Images = designed;
  // No button on the bar has the name in this section, so the normal list stays empty. Assigning
  // it would leave the bar without pictures, hence the designed list stays.
  Skin(L"<tbX><tbSomethingElse image=\"MENU_ZOOM\"/></tbX>");
  EXPECT_EQ(bar_->Images, designed);
  // Every plain button got its record, named in the section or not.
  EXPECT_NE(ButtonImagesOf(zoom_), nullptr);
}

TEST_F(Skinning, TagsThatHoldOtherValuesAndDerivedButtonsAreLeftAlone) {
  int other = 42;
  // The skin keeps its record behind the button's Tag. A Tag already in use must be neither
  // overwritten nor read as a record, and the value 42 shows that nothing was written through the
  // pointer.
  pan_->Tag = reinterpret_cast<intptr_t>(&other);
  // The section names this button too, so its untouched Tag and index come from its class and not
  // from a missing entry.
  auto* custom = new TCustomToolButton(&owner_);
  custom->SetName("tbCustom");
  custom->SetParent(bar_);
  Skin(L"<tbX><tbPan image=\"MENU_PAN\" pressed=\"MENU_ZOOM\"/><tbCustom image=\"MENU_ZOOM\"/></tbX>");
  EXPECT_EQ(ButtonImagesOf(pan_), nullptr);
  EXPECT_EQ(pan_->Tag, reinterpret_cast<intptr_t>(&other));
  EXPECT_EQ(other, 42);
  EXPECT_EQ(custom->Tag, 0);
  EXPECT_EQ(custom->ImageIndex(), -1);
  // The swap does nothing for a button without a record.
  UpdateToggleButtonImage(pan_, List("ilNormal16x16"), List("ilStore16x16"), true);
  EXPECT_EQ(other, 42);
}

// --- Menus ---

class MenuSkinning : public Skinning {
 protected:
  void SetUp() override {
    Skinning::SetUp();
    // The items form a tree: pmiSub hangs below pmiAbout, while the sections used in the tests
    // list it directly under their root. The functions must therefore find nested items by name
    // alone.
    menu_ = new TPopupMenu(&owner_);
    help_ = Item(menu_->Items(), "pmiHelp", L"help...");
    line_ = Item(menu_->Items(), "N1", L"-");
    about_ = Item(menu_->Items(), "pmiAbout", L"about...");
    sub_ = Item(about_, "pmiSub", L"sub");
  }
  TMenuItem* Item(TMenuItem* parent, const char* name, const wchar_t* caption) {
    auto* item = new TMenuItem(&owner_);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }
  TPopupMenu* menu_ = nullptr;
  TMenuItem *help_ = nullptr, *line_ = nullptr, *about_ = nullptr, *sub_ = nullptr;
};

TEST_F(MenuSkinning, CaptionsFromTheSectionSeparatorsUntouched) {
  ApplyMenuCaptions(L"<about_popup><pmiHelp value=\"Help\"/><N1 value=\"not a line\"/><pmiAbout value=\"\"/>"
                    L"<pmiSub value=\"Sub item\"/></about_popup>",
                    menu_);
  EXPECT_EQ(help_->Caption(), L"Help");
  // A caption of "-" is what makes an item a separator, so replacing it would turn the line into
  // an ordinary entry.
  EXPECT_EQ(line_->Caption(), L"-");
  // An empty value is applied as it stands and not taken for a missing one.
  EXPECT_EQ(about_->Caption(), L"");
  EXPECT_EQ(sub_->Caption(), L"Sub item");
}

TEST_F(MenuSkinning, EmptyOrBrokenSectionKeepsTheCaptions) {
  for (const std::wstring& section : {std::wstring(), std::wstring(L"<a><b></a>")}) {
    ApplyMenuCaptions(section, menu_);
    EXPECT_EQ(help_->Caption(), L"help...");
  }
}

TEST_F(MenuSkinning, BitmapsFromTheModuleSeparatorsSkipped) {
  // Starts with an image index to show that setting a bitmap resets it to -1, leaving the item
  // with one source for its picture.
  help_->ImageIndex = 4;
  ApplyMenuBitmaps(module_, L"<popupBitmaps><pmiHelp bitmap=\"MENU_ZOOM\"/><N1 bitmap=\"MENU_PAN\"/>"
                            L"<pmiSub bitmap=\"MENU_PAN\"/></popupBitmaps>",
                   menu_);
  ASSERT_TRUE(help_->HasBitmap());
  EXPECT_EQ(help_->Bitmap()->Width(), 16);
  EXPECT_EQ(help_->ImageIndex, -1);
  EXPECT_TRUE(sub_->HasBitmap());
  EXPECT_FALSE(line_->HasBitmap());
}

// A bitmap the module lacks raises the load's error: the items before it have theirs, the
// failing one keeps its designed picture and the items after it are not reached.
TEST_F(MenuSkinning, AMissingBitmapRaisesItsError) {
  TBitmap designed;
  // The size of 3 x 3 differs from the module's 16 x 16, so the width alone tells which picture an
  // item has after the error.
  designed.SetSize(3, 3);
  about_->SetBitmap(&designed);
  EXPECT_THROW(ApplyMenuBitmaps(module_,
                                L"<popupBitmaps><pmiHelp bitmap=\"MENU_ZOOM\"/><pmiAbout bitmap=\"NO_SUCH\"/>"
                                L"<pmiSub bitmap=\"MENU_PAN\"/></popupBitmaps>",
                                menu_),
               std::runtime_error);
  ASSERT_TRUE(help_->HasBitmap());
  EXPECT_EQ(help_->Bitmap()->Width(), 16);
  EXPECT_EQ(about_->Bitmap()->Width(), 3);
  EXPECT_FALSE(sub_->HasBitmap());
}

}  // namespace
