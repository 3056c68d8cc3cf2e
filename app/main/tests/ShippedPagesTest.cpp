// The pages of the English module against the module and the program's forms: every picture a
// page names is a bitmap of the module, and every button a tool-bar section names is a button
// of the tool bar that section skins. A name that is not there leaves a tool without its
// picture (a missing bitmap stops the stack window's loading at that button).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/TFormApplication.h"
#include "browser/studies/TFrameStudyBox.h"
#include "gui/support/PropertiesBag.h"
#include "gui/support/PropertiesPage.h"
#include "platform/resources/ResourceModule.h"
#include "platform/vcl/Graphics.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/tagviewer/TfrmDICOMInfo.h"

namespace {

using app::TsgPropertiesPage;

const wchar_t* const kPages[] = {L"GUI_STRINGS", L"GUI_COLORS",   L"GUI_FONTS",       L"GUI_HINTS",
                                 L"GUI_IMAGES",  L"GUI_MAIN_FORM", L"GUI_MENU_ITEMS", L"GUI_STACK_FRAME",
                                 L"GUI_STUDY_BOX", L"GUI_DICOM_GRID", L"GUI_DICOMINFO_FRAME"};
const wchar_t* const kPictureAttributes[] = {L"image", L"pressed", L"hot", L"disabled", L"bitmap"};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// One element of a page: where it is and its picture names.
struct Element {
  std::wstring section;  // empty for a child of the root
  std::wstring name;
  std::vector<std::wstring> pictures;
};

// The children of the current element of `page` (FirstChild/NextChild), with their pictures.
void ReadChildren(TsgPropertiesPage& page, const std::wstring& section, std::vector<Element>& out) {
  if (!page.FirstChild()) return;
  do {
    Element element{section, page.ChildName(), {}};
    for (const wchar_t* attribute : kPictureAttributes) {
      const std::wstring name = page.GetChildAttribute<std::wstring>(attribute, L"", -1);
      if (!name.empty()) element.pictures.push_back(name);
    }
    out.push_back(element);
  } while (page.NextChild());
}

// Every element of the page's root and of each of its sections.
std::vector<Element> ElementsOf(const std::wstring& text) {
  std::vector<Element> elements;
  TsgPropertiesPage page;
  if (!page.Init(text, -1)) return elements;
  ReadChildren(page, L"", elements);
  const std::vector<Element> sections = elements;
  for (const Element& s : sections) {
    TsgPropertiesPage section;
    if (section.Init(page.GetSectionXML(s.name, -1), -1)) ReadChildren(section, s.name, elements);
  }
  return elements;
}

bool IsToolBarSection(TsgPropertiesPage& page, const std::wstring& section) {
  TsgPropertiesPage s;
  return s.Init(page.GetSectionXML(section, -1), -1) &&
         s.GetAttribute<std::wstring>(L"button_width", L"", -1) + s.GetAttribute<std::wstring>(L"normal_il", L"", -1) !=
             L"";
}

TToolBar* FindBar(TControl* control, const std::string& name) {
  if (auto* bar = dynamic_cast<TToolBar*>(control); bar && bar->Name() == name) return bar;
  if (auto* parent = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (TToolBar* found = FindBar(parent->Controls(i), name)) return found;
  return nullptr;
}

std::set<std::string> ButtonsOf(const std::vector<TToolBar*>& bars) {
  std::set<std::string> names;
  for (TToolBar* bar : bars)
    for (int i = 0; bar && i < bar->ButtonCount(); ++i) names.insert(bar->Buttons(i)->Name());
  return names;
}

class ShippedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = platform::LoadResourceModule("Lingopack_English.dll");
    ASSERT_NE(module_, nullptr) << "Lingopack_English.dll beside the tests";
    xml_.LoadModuleStrings(module_, L"XML", -1);
  }
  void TearDown() override {
    if (module_) platform::FreeResourceModule(module_);
  }
  platform::ResourceModuleHandle module_ = nullptr;
  app::TsgPropertiesBag<wchar_t> xml_;
};

TEST_F(ShippedPages, EveryPictureAPageNamesIsABitmapOfTheModule) {
  int named = 0;
  for (const wchar_t* page : kPages) {
    const std::wstring text = xml_.GetString(page);
    ASSERT_FALSE(text.empty()) << Narrow(page);
    for (const Element& e : ElementsOf(text))
      for (const std::wstring& picture : e.pictures) {
        ++named;
        TBitmap bitmap;
        EXPECT_TRUE(bitmap.LoadFromResourceName(module_, picture) && !bitmap.Empty())
            << Narrow(page) << " " << Narrow(e.section) << "/" << Narrow(e.name) << " names " << Narrow(picture)
            << ", which the module lacks";
      }
  }
  EXPECT_GT(named, 0);
}

// Each tool-bar section of a page is read for the tool bars named here (the main window skins
// each of its four top bars from its own section and both halves of the patient caption from
// one).
TEST_F(ShippedPages, EveryButtonAToolBarSectionNamesIsOnItsToolBar) {
  ORN_browser::TFrameStudyBox box(nullptr, 0, 0, 0, L"", nullptr);
  TfrmDICOMInfo info(nullptr);
  TFrameStackWindow stack(nullptr, -1, 0, 0, 0);
  vistrel_main::TFormApplication main(nullptr);
  auto inMain = [&main](std::initializer_list<const char*> names) {
    std::vector<TToolBar*> bars;
    for (const char* name : names) bars.push_back(FindBar(&main, name));
    return bars;
  };
  const std::map<std::wstring, std::map<std::wstring, std::vector<TToolBar*>>> barsOf = {
      {L"GUI_STACK_FRAME",
       {{L"tbTools", {stack.tbTools}},
        {L"tbSystem", {stack.tbSystem}},
        {L"tbNavigatorServices", {stack.tbNavigatorServices}},
        {L"tbNavigatorSistem", {stack.tbNavigatorSistem}},
        {L"tbHeaderTools", {stack.tbrHeaderTools}}}},
      {L"GUI_DICOMINFO_FRAME", {{L"tbTools", {info.tbrTools}}, {L"tbSystem", {info.tbrGridControl}}}},
      {L"GUI_STUDY_BOX", {{L"tbSystem", {box.tbSystem}}}},
      {L"GUI_MAIN_FORM",
       {{L"tbPatients", inMain({"tbPatients"})},
        {L"tbSystemButtons", inMain({"tbSystemButtons"})},
        {L"tbViewMode", inMain({"tbViewMode"})},
        {L"tbAdvanced", inMain({"tbAdvanced"})},
        {L"tbStudiesSystem", inMain({"tbStudiesPanel"})},
        {L"tbPatientInfo", inMain({"tbrNextTools", "tbrPrevTools"})}}},
  };
  int buttons = 0;
  for (const wchar_t* name : kPages) {
    const std::wstring text = xml_.GetString(name);
    TsgPropertiesPage page;
    ASSERT_TRUE(page.Init(text, -1)) << Narrow(name);
    const auto sections = barsOf.find(name);
    for (const Element& e : ElementsOf(text)) {
      if (e.section.empty() || !IsToolBarSection(page, e.section)) continue;
      ASSERT_TRUE(sections != barsOf.end() && sections->second.count(e.section))
          << Narrow(name) << " has a tool-bar section " << Narrow(e.section) << " that no tool bar reads";
      const std::vector<TToolBar*>& bars = sections->second.at(e.section);
      for (TToolBar* bar : bars) ASSERT_NE(bar, nullptr) << Narrow(name) << " " << Narrow(e.section);
      ++buttons;
      EXPECT_EQ(ButtonsOf(bars).count(Narrow(e.name)), 1u)
          << Narrow(name) << " " << Narrow(e.section) << " names a button " << Narrow(e.name)
          << " that its tool bar lacks";
    }
  }
  EXPECT_GT(buttons, 0);
}

}  // namespace
