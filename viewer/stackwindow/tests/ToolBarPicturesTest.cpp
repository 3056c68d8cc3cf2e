// Tool-bar pictures: the picture records, copying from the shared lists by counters on later
// frames, pressed pictures and the maximize button.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include <QToolButton>

#include "platform/vcl/Forms.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/ToolBarPictures.h"

namespace {

std::unique_ptr<TBitmap> Solid(int w, int h, TColor colour) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  b->Canvas()->Brush.Color = colour;
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  b->Canvas()->Brush.Color = 0xFF00FF;
  b->Canvas()->FillRect(Rect(0, h - 1, 1, h));  // the transparent colour sits bottom-left
  return b;
}

TColor CentreOf(TImageList& list, int index) {
  TBitmap b;
  if (!list.GetBitmap(index, &b)) return clNone;
  return b.Canvas()->Pixel(b.Width() / 2, b.Height() / 2);
}

const wchar_t* kSection =
    L"<tbTools button_width=\"24\" button_height=\"24\" normal_il=\"ilNormal16x16\" store_il=\"testStore\" "
    L"hot_il=\"testHot\" disabled_il=\"testDisabled\">"
    L"<tbLink image=\"LINK\" pressed=\"LINK_DOWN\"/>"
    L"<tbZoom image=\"ZOOM\" hot=\"ZOOM_HOT\"/>"
    L"</tbTools>";

TEST(ToolBarPicturesTest, LaterFramesCopyFromTheSharedListsInTheFirstFramesOrder) {
  // The first frame's pictures as they sit in the shared lists: tbLink normal and pressed,
  // then tbZoom normal (store); tbZoom hot (hot list).
  TImageList& store = GetSharedImageList("  testStore ");
  TImageList& hot = GetSharedImageList("testHot");
  store.Clear();
  hot.Clear();
  GetSharedImageList("testDisabled").Clear();
  store.Width = store.Height = 16;
  for (TColor c : {TColor(0x0000FF), TColor(0x00FF00), TColor(0xFF0000)}) store.AddMasked(Solid(16, 16, c).get(), 0xFF00FF);
  hot.AddMasked(Solid(16, 16, 0x00FFFF).get(), 0xFF00FF);
  ToolBarPicturesLoaded() = true;

  TFrameStackWindow frame(nullptr, -1, 0, 0, 0);
  TStackWindowPictures pictures;
  pictures.LoadToolBarPictures({{"ilNormal16x16", frame.ilNormal16x16}}, nullptr, kSection, frame.tbTools, 24, 24);
  EXPECT_EQ(&GetSharedImageList("testStore"), &store);
  EXPECT_EQ(store.Count(), 3) << "a later frame adds nothing to the shared list";
  const ToolButtonPictures* link = PicturesOf(frame.tbLink);
  const ToolButtonPictures* zoom = PicturesOf(frame.tbZoom);
  ASSERT_NE(link, nullptr);
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(link->Normal, 0);
  EXPECT_EQ(link->Pressed, 1);
  // The buttons show their pictures, no longer the texts standing in for them.
  for (TToolButton* button : {frame.tbLink, frame.tbZoom}) {
    auto* shown = static_cast<QToolButton*>(button->Widget());
    EXPECT_FALSE(shown->icon().isNull()) << button->Name();
    EXPECT_EQ(shown->toolButtonStyle(), Qt::ToolButtonIconOnly) << button->Name();
  }
  EXPECT_EQ(zoom->Normal, 2);
  EXPECT_EQ(zoom->Pressed, -1);
  EXPECT_EQ(zoom->Hot, 0);
  // A button without a page element keeps its form picture and an empty record.
  const ToolButtonPictures* pan = PicturesOf(frame.tbPan);
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->Normal, -1);
  EXPECT_EQ(frame.tbPan->ImageIndex(), -1);
  EXPECT_EQ(frame.tbTools->ButtonWidth, 24);
  EXPECT_EQ(frame.ilNormal16x16->Width, 16);
  // The tool bar shows the shared hot list; the disabled list stayed empty, so the tool bar
  // keeps the disabled pictures it had.
  EXPECT_EQ(frame.tbTools->Images, frame.ilNormal16x16);
  EXPECT_EQ(frame.tbTools->HotImages, &hot);
  EXPECT_EQ(frame.tbTools->DisabledImages, nullptr);

  // The pressed picture shows while the button is down; a button without one keeps its picture.
  EXPECT_EQ(CentreOf(*frame.ilNormal16x16, frame.tbLink->ImageIndex()), 0x0000FF);
  frame.tbLink->SetDown(true);
  ShowButtonPicture(frame.tbLink, *frame.ilNormal16x16, store, true);
  EXPECT_EQ(CentreOf(*frame.ilNormal16x16, frame.tbLink->ImageIndex()), 0x00FF00);
  ShowButtonPicture(frame.tbZoom, *frame.ilNormal16x16, store, true);
  EXPECT_EQ(CentreOf(*frame.ilNormal16x16, frame.tbZoom->ImageIndex()), 0xFF0000);
  ToolBarPicturesLoaded() = false;
}

// The first frame's loading stopped at a bitmap the images module lacks: the later frames copy
// only what it loaded, so the buttons it did not load keep their texts in every frame instead
// of showing a blank copy (pressed or not).
TEST(ToolBarPicturesTest, LaterFramesCopyOnlyWhatTheFirstFrameLoaded) {
  const wchar_t* section =
      L"<tbTools normal_il=\"ilNormal16x16\" store_il=\"missingStore\" hot_il=\"missingHot\" "
      L"disabled_il=\"missingDisabled\">"
      L"<tbZoom image=\"NO_SUCH_BITMAP\" pressed=\"NO_SUCH_BITMAP\" hot=\"NO_SUCH_BITMAP\"/>"
      L"<tbVOI image=\"NO_SUCH_BITMAP\" pressed=\"NO_SUCH_BITMAP\"/>"
      L"</tbTools>";
  for (const char* name : {"missingStore", "missingHot", "missingDisabled"}) GetSharedImageList(name).Clear();
  ToolBarPicturesLoaded() = false;
  TFrameStackWindow first(nullptr, -1, 0, 0, 0);
  TStackWindowPictures firstPictures;
  EXPECT_THROW(firstPictures.LoadToolBarPictures({{"ilNormal16x16", first.ilNormal16x16}}, nullptr, section,
                                                 first.tbTools, 24, 24),
               std::runtime_error);
  ToolBarPicturesLoaded() = true;  // as the settings set it after the first frame
  TFrameStackWindow later(nullptr, -1, 0, 0, 0);
  TStackWindowPictures laterPictures;
  EXPECT_THROW(laterPictures.LoadToolBarPictures({{"ilNormal16x16", later.ilNormal16x16}}, nullptr, section,
                                                 later.tbTools, 24, 24),
               std::runtime_error)
      << "the later frame stops where the first one did";
  for (TFrameStackWindow* frame : {&first, &later})
    for (TToolButton* button : {frame->tbZoom, frame->tbVOI}) {
      SCOPED_TRACE(button->Name());
      EXPECT_EQ(button->ImageIndex(), -1) << "a blank picture in place of the text";
      button->SetDown(true);
      EXPECT_EQ(button->ImageIndex(), -1);
      EXPECT_EQ(frame->ilNormal16x16->Count(), 0);
    }
  EXPECT_EQ(GetSharedImageList("missingStore").Count(), 0);
  ToolBarPicturesLoaded() = false;
}

TEST(ToolBarPicturesTest, PinsShowTheirPressedAndNormalPicturesFromTheStore) {
  // The pins' pictures as the first frame left them in the shared store: normal, pressed.
  TImageList& store = GetSharedImageList("ilStore16x16");
  store.Clear();
  store.Width = store.Height = 16;
  for (TColor c : {TColor(0x0000FF), TColor(0x00FF00), TColor(0xFF0000), TColor(0x00FFFF)})
    store.AddMasked(Solid(16, 16, c).get(), 0xFF00FF);
  GetSharedImageList("testPinHot").Clear();
  GetSharedImageList("testPinDisabled").Clear();
  ToolBarPicturesLoaded() = true;

  TFrameStackWindow frame(nullptr, -1, 0, 0, 0);
  TStackWindowPictures pictures;
  const std::map<std::string, TImageList*> lists = {{"imlSystem", frame.imlSystem},
                                                    {"imlNavigator", frame.imlNavigator}};
  pictures.LoadToolBarPictures(lists, nullptr,
                               L"<tbSystem normal_il=\"imlSystem\" store_il=\"ilStore16x16\" hot_il=\"testPinHot\" "
                               L"disabled_il=\"testPinDisabled\"><tbPin image=\"PIN\" pressed=\"PIN_DOWN\"/></tbSystem>",
                               frame.tbSystem, 24, 24);
  pictures.LoadToolBarPictures(lists, nullptr,
                               L"<tbNavigatorSistem normal_il=\"imlNavigator\" store_il=\"ilStore16x16\" "
                               L"hot_il=\"testPinHot\" disabled_il=\"testPinDisabled\">"
                               L"<tbNavigatorPin image=\"PIN\" pressed=\"PIN_DOWN\"/></tbNavigatorSistem>",
                               frame.tbNavigatorSistem, 24, 24);
  const struct {
    TToolButton* pin;
    void (TFrameStackWindow::*click)(TObject*);
    TColor normal, pressed;
  } pins[] = {{frame.tbPin, &TFrameStackWindow::tbPinClick, 0x0000FF, 0x00FF00},
              {frame.tbNavigatorPin, &TFrameStackWindow::tbNavigatorPinClick, 0xFF0000, 0x00FFFF}};
  for (const auto& p : pins) {
    SCOPED_TRACE(p.pin->Name());
    TImageList& shown = *static_cast<TToolBar*>(p.pin->Parent())->Images;
    p.pin->SetDown(true);
    (frame.*p.click)(nullptr);
    EXPECT_EQ(CentreOf(shown, p.pin->ImageIndex()), p.pressed);
    p.pin->SetDown(false);
    (frame.*p.click)(nullptr);
    EXPECT_EQ(CentreOf(shown, p.pin->ImageIndex()), p.normal);
  }
  store.Clear();
  ToolBarPicturesLoaded() = false;
}

TEST(ToolBarPicturesTest, FirstFrameReportsAMissingBitmap) {
  ToolBarPicturesLoaded() = false;
  EXPECT_THROW(LoadToolBitmap(nullptr, "NO_SUCH_BITMAP", 16, 16), std::runtime_error);
}

TEST(ToolBarPicturesTest, MaximizeButtonWithoutPicturesUsesItsTwoIndexes) {
  TFrameStackWindow frame(nullptr, -1, 0, 0, 0);
  frame.SetMaximizedButton(true);
  EXPECT_EQ(frame.tbOnOff->ImageIndex(), 0);
  frame.SetMaximizedButton(false);
  EXPECT_EQ(frame.tbOnOff->ImageIndex(), 1);
}

TEST(ToolBarPicturesTest, OnlyTheExactButtonClassCounts) {
  TToolButton button(nullptr);
  TPanel panel(nullptr);
  EXPECT_TRUE(IsClassNamed(&button, "TToolButton"));
  EXPECT_TRUE(IsClassNamed(&button, "TTntToolButton"));
  EXPECT_FALSE(IsClassNamed(&button, "TPanel"));
  EXPECT_FALSE(IsClassNamed(&panel, "TToolButton"));
  EXPECT_FALSE(IsClassNamed(nullptr, "TToolButton"));
}

}  // namespace
