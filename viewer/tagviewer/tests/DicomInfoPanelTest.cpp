// The info panel on real widgets (offscreen): the image combo's pages and selection, search
// next with its wrap, copy, expand by button and by double click, close, and the layout.
#include <gtest/gtest.h>

#include <QToolButton>

#include <map>
#include <string>
#include <vector>

#include "platform/vcl/tests/ClipboardText.h"
#include "viewer/tagviewer/TfrmDICOMInfo.h"
#include "gui/startup/tests/PagesRecord.h"
#include "platform/resources/ResourceModule.h"

namespace {

std::vector<std::wstring> Items(TfrmDICOMInfo& panel) {
  std::vector<std::wstring> items;
  for (int i = 0; i < panel.cmbImagesList->ItemCount(); ++i) items.push_back(panel.cmbImagesList->Item(i));
  return items;
}

std::wstring Selected(TfrmDICOMInfo& panel) {
  const int i = panel.cmbImagesList->ItemIndex();
  return i < 0 ? L"" : panel.cmbImagesList->Item(i);
}

using Texts = std::vector<std::wstring>;

struct Panel : ::testing::Test {
  TfrmDICOMInfo panel{nullptr};
};

}  // namespace

TEST_F(Panel, ImagePagesKeepTheSelectionWhileItIsOnThePage) {
  EXPECT_EQ(Items(panel), (Texts{L"0/0"}));
  EXPECT_TRUE(panel.FillImageList(8, 2, 2, 20));
  EXPECT_EQ(Items(panel), (Texts{L"9/20", L"10/20", L"11/20", L"12/20"}));
  EXPECT_TRUE(panel.SelectImage(9));
  EXPECT_EQ(Selected(panel), L"10/20");
  // The same page again: image 10 stays selected.
  EXPECT_FALSE(panel.FillImageList(8, 2, 2, 20));
  EXPECT_EQ(Selected(panel), L"10/20");
  // The next page does not hold it: the first item is selected.
  EXPECT_TRUE(panel.FillImageList(12, 2, 2, 20));
  EXPECT_EQ(Items(panel), (Texts{L"13/20", L"14/20", L"15/20", L"16/20"}));
  EXPECT_EQ(Selected(panel), L"13/20");
  // The last page is cut at the image count.
  panel.FillImageList(18, 2, 2, 20);
  EXPECT_EQ(Items(panel), (Texts{L"19/20", L"20/20"}));
}

// Each item of the image combo shows whole: its text and the drop-down button fit the width.
TEST_F(Panel, ImageComboIsWideEnoughForItsWidestItem) {
  struct Case {
    int32_t first, columns, rows, count;
    const wchar_t* widest;
  };
  const Case cases[] = {{23, 1, 1, 60, L"24/60"}, {148, 2, 1, 150, L"150/150"}, {0, 4, 4, 12000, L"16/12000"},
                        {0, 1, 1, 1, L"1/1"}};
  TBitmap measure;
  measure.SetSize(8, 8);
  for (const Case& c : cases) {
    panel.FillImageList(c.first, c.columns, c.rows, c.count);
    measure.Canvas()->Font = panel.cmbImagesList->Font;
    const int text = measure.Canvas()->TextWidth(c.widest);
    // 16 pixels for the drop-down button at the least.
    EXPECT_GE(panel.cmbImagesList->Width(), text + 16) << c.widest;
    EXPECT_GE(panel.cmbImagesList->Width(), 70) << c.widest;  // never below its design width
  }
}

TEST_F(Panel, SelectImageAnswersWhetherItSelectedAnotherItem) {
  panel.FillImageList(8, 2, 2, 20);
  EXPECT_TRUE(panel.SelectImage(9));
  EXPECT_EQ(Selected(panel), L"10/20");
  EXPECT_FALSE(panel.SelectImage(9));  // already selected
  EXPECT_FALSE(panel.SelectImage(19));
  EXPECT_FALSE(panel.SelectImage(-1));
  EXPECT_EQ(Selected(panel), L"10/20");
}

TEST_F(Panel, ChoosingAnImageReportsItsIndex) {
  std::vector<int32_t> chosen;
  panel.cmbImagesListSelect(panel.cmbImagesList);  // no callback: nothing happens
  panel.OnImageSelected = [&](int32_t index) { chosen.push_back(index); };
  panel.FillImageList(4, 1, 3, 9);
  panel.SelectImage(5);
  panel.cmbImagesListSelect(panel.cmbImagesList);
  EXPECT_EQ(chosen, (std::vector<int32_t>{5}));
}

TEST_F(Panel, SearchFindsAsTypedAndSearchNextWrapsAfterTheLastCell) {
  auto& table = panel.GetTagGrid()->GetTable();
  table.AddRow("(0010,0010)", "PN", "8", "Patient's Name", "Doe^John");
  table.AddRow("(0010,0020)", "LO", "4", "Patient ID", "1234");
  table.AddRow("(0020,0010)", "SH", "4", "Study ID", "5678");
  panel.GetTagGrid()->Refill();
  TTntStringGrid* grid = panel.GetTagGrid()->gInfo;
  panel.edSearch->SetText(L"patient");  // runs OnChange
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 2);
  panel.tbSearchClick(panel.tbSearch);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Col(), 2);
  // From the last cell of the grid the search starts over at the first one.
  grid->FocusCell(4, 3);
  panel.tbSearchClick(panel.tbSearch);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 2);
  panel.tbCopyClick(panel.tbCopy);
  EXPECT_EQ(GetClipboardUnicodeText(), L"Patient's Name");
}

TEST_F(Panel, ExpandByButtonOrHeaderDoubleClickAndClose) {
  int toggled = 0, closed = 0;
  panel.OnExpandToggled = [&](TObject*) { ++toggled; };
  panel.OnCloseRequested = [&](TObject*) { ++closed; };
  panel.tbExpandInfo->Click();
  EXPECT_TRUE(panel.tbExpandInfo->Down());
  EXPECT_EQ(panel.tbExpandInfo->ImageIndex(), 2);
  panel.pnlDICOMGridHeaderDblClick(panel.pnlDICOMGridHeader);
  EXPECT_FALSE(panel.tbExpandInfo->Down());
  EXPECT_EQ(panel.tbExpandInfo->ImageIndex(), 1);
  EXPECT_EQ(toggled, 2);
  panel.tbCloseInfo->Click();
  EXPECT_EQ(closed, 1);
}

TEST_F(Panel, DockedHeightSurvivesExpandAndHide) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  panel.SetParent(&form);
  panel.SetHeight(180);
  panel.KeepPanelHeight();
  panel.DockPanel();
  EXPECT_EQ(panel.Align(), alBottom);
  EXPECT_EQ(panel.Height(), 180);
  panel.ExpandPanel();
  EXPECT_EQ(panel.Align(), alClient);
  panel.tbExpandInfo->SetDown(true);
  panel.ExpandPanel();  // expanded already: the docked height stays
  panel.HidePanel();
  EXPECT_EQ(panel.Align(), alNone);
  panel.tbExpandInfo->SetDown(false);
  panel.DockPanel();
  EXPECT_EQ(panel.Height(), 180);
  EXPECT_EQ(panel.DockedHeight(), 180);
  panel.SetParent(nullptr);
}

TEST_F(Panel, SettingsGiveTheCaptionAndSizeTheToolListsEvenWhenBitmapsAreMissing) {
  app::test::PagesRecord record(
      {{L"GUI_STRINGS", L"<GUI_STRINGS><di_search_caption value=\" Suche: \"/></GUI_STRINGS>"},
       {L"GUI_DICOMINFO_FRAME", L"<GUI_DICOMINFO_FRAME><tbTools button_width=\"30\" button_height=\"28\">"
                                L"<tbSearch image=\"NO_SUCH_BITMAP\" hot=\"NO_SUCH_HOT\"/></tbTools>"
                                L"<tbSystem normal_il=\"no_such_list\"/></GUI_DICOMINFO_FRAME>"}});
  panel.ApplyGuiSettings(&record);
  EXPECT_EQ(panel.lblSearch->Caption(), L" Suche: ");
  EXPECT_EQ(panel.ilNormal16x16->Width, 22);
  EXPECT_EQ(panel.ilNormal16x16->Height, 20);
  EXPECT_EQ(panel.tbrTools->ButtonWidth, 30);
  // No picture loaded: the buttons keep their texts; a missing list leaves its bar alone.
  EXPECT_EQ(panel.ilNormal16x16->Count(), 0);
  EXPECT_EQ(panel.tbrTools->Images, panel.imlTools);
  EXPECT_EQ(panel.tbrGridControl->ButtonWidth, 30);  // untouched design width
  ASSERT_NE(TfrmDICOMInfo::PicturesOf(panel.tbSearch), nullptr);
  EXPECT_EQ(TfrmDICOMInfo::PicturesOf(panel.tbSearch)->Normal, -1);
  // The expand button without pictures still switches between its two images.
  panel.tbExpandInfo->Click();
  EXPECT_EQ(panel.tbExpandInfo->ImageIndex(), 2);
}

// A record whose images module is the English language pack.
class ImagesRecord : public app::test::PagesRecord {
 public:
  using PagesRecord::PagesRecord;
  ~ImagesRecord() override {
    if (module) platform::FreeResourceModule(module);
  }
  app::HMODULE GetImagesModule() override { return module; }
  app::HMODULE module = platform::LoadResourceModule("Lingopack_English.dll");
};

// The buttons the page gives pictures show their pictures, not the texts that stood in for
// them ("Next", "Copy", "[ ]", "X"); the expand button keeps its picture when pressed.
TEST_F(Panel, ButtonsTheSettingsGivePicturesShowThem) {
  ImagesRecord record(std::map<std::wstring, std::wstring>{
      {L"GUI_DICOMINFO_FRAME",
       L"<GUI_DICOMINFO_FRAME>"
       L"<tbTools button_width=\"24\" button_height=\"24\" normal_il=\"ilNormal16x16\" hot_il=\"ilHot16x16\" "
       L"disabled_il=\"ilDisabled16x16\" store_il=\"ilStore16x16\">"
       L"<tbSearch image=\"TOOL_SEARCH\" hot=\"TOOL_SEARCH\" disabled=\"TOOL_SEARCH_D\"/>"
       L"<tbCopy image=\"TOOL_COPY\" hot=\"TOOL_COPY\" disabled=\"TOOL_COPY_D\"/></tbTools>"
       L"<tbSystem button_width=\"24\" button_height=\"24\" normal_il=\"ilNormal16x16\" hot_il=\"ilHot16x16\" "
       L"disabled_il=\"ilDisabled16x16\" store_il=\"ilStore16x16\">"
       L"<tbExpandInfo image=\"TOOL_EXPAND\" pressed=\"TOOL_DOCK\" hot=\"TOOL_EXPAND\" disabled=\"TOOL_EXPAND_D\"/>"
       L"<tbCloseInfo image=\"TOOL_CLOSE\" hot=\"TOOL_CLOSE\" disabled=\"TOOL_CLOSE_D\"/></tbSystem>"
       L"</GUI_DICOMINFO_FRAME>"}});
  ASSERT_NE(record.module, nullptr);
  panel.ApplyGuiSettings(&record);
  auto showsPicture = [](TToolButton* button) {
    auto* shown = static_cast<QToolButton*>(button->Widget());
    return !shown->icon().isNull() && shown->toolButtonStyle() == Qt::ToolButtonIconOnly;
  };
  for (TToolButton* button : {panel.tbSearch, panel.tbCopy, panel.tbExpandInfo, panel.tbCloseInfo})
    EXPECT_TRUE(showsPicture(button)) << button->Name();
  panel.tbExpandInfo->Click();
  EXPECT_TRUE(showsPicture(panel.tbExpandInfo)) << "pressed";
  panel.tbExpandInfo->Click();
  EXPECT_TRUE(showsPicture(panel.tbExpandInfo)) << "released";
}

// Hot and disabled pictures go into their lists, which the tool bar then shows.
TEST_F(Panel, HotAndDisabledListsAreAttachedWhenTheyHoldPictures) {
  ImagesRecord record(std::map<std::wstring, std::wstring>{
      {L"GUI_DICOMINFO_FRAME", L"<GUI_DICOMINFO_FRAME><tbTools button_width=\"24\" button_height=\"24\">"
                                L"<tbSearch image=\"MENU_ZOOM\" hot=\"MENU_PAN\" disabled=\"MENU_ARROW\"/>"
                                L"</tbTools></GUI_DICOMINFO_FRAME>"}});
  ASSERT_NE(record.module, nullptr);
  panel.ApplyGuiSettings(&record);
  EXPECT_EQ(panel.ilHot16x16->Count(), 1);
  EXPECT_EQ(panel.ilDisabled16x16->Count(), 1);
  EXPECT_EQ(panel.tbrTools->Images, panel.ilNormal16x16);
  EXPECT_EQ(panel.tbrTools->HotImages, panel.ilHot16x16);
  EXPECT_EQ(panel.tbrTools->DisabledImages, panel.ilDisabled16x16);
}
