/*
 * Ties a map of tools to a panel of buttons by name: a tool's button carries the map key as its
 * component name, and clicks, resizing and clearing all go by it. A build loads the ini, sizes the
 * frame, then creates the buttons in map order and drops the tools whose glyph fails to load.
 * Clicks and shortcuts both end in RunTool, which looks the name up and passes the program with
 * its arguments to OnOpenFile.
 */
#include "tools/ToolsFrame.h"

#include <filesystem>

#include "platform/com/Library.h"
#include "tools/ToolsIni.h"

namespace app {

TfrmTools::TfrmTools(TComponent* owner) : TFrame(owner) {
  SetName("frmTools");
  Errors.EnableHistory(100);
  SetBounds(0, 0, 320, 240);
  pnlTools = new TPanel(this);
  pnlTools->SetName("pnlTools");
  pnlTools->SetCaption(L"");
  pnlTools->BevelInner = bvRaised;
  pnlTools->BevelOuter = bvLowered;
  pnlTools->BorderStyle = bsSingle;
  pnlTools->SetColor(clSilver);
  pnlTools->SetParent(this);
  pnlTools->SetAlign(alClient);
  pnlTools->OnResize = [this](TObject* sender) { pnlToolsResize(sender); };
}

// Clears in the destructor's body, while Tools still exists to tell which controls are tool
// buttons.
TfrmTools::~TfrmTools() { ClearTools(); }

bool TfrmTools::IsToolControl(const TControl* control) const {
  return !control->Name().empty() && Tools.count(control->Name()) != 0;
}

TSpeedButton* TfrmTools::ToolButton(const System::AnsiString& name) const {
  for (int i = 0; i < pnlTools->ControlCount(); ++i)
    if (pnlTools->Controls(i)->Name() == name && Tools.count(name) != 0)
      return dynamic_cast<TSpeedButton*>(pnlTools->Controls(i));
  return nullptr;
}

bool TfrmTools::LoadTools(const System::AnsiString& path) {
  std::optional<TsgToolsMap> tools = ReadToolsIni(path, &Errors);
  if (!tools) return false;
  // Must come before the move below: the old buttons are recognised by the old map, and with the
  // new one in place some would stay on the panel.
  ClearTools();
  Tools = std::move(*tools);
  return true;
}

void TfrmTools::SetButtonSize(int width, int height) {
  ButtonWidth = width;
  ButtonHeight = height;
}

void TfrmTools::ClearTools() {
  // Counts down because deleting a control takes it out of the panel's list, which would make a
  // rising index skip its neighbour.
  for (int i = pnlTools->ControlCount() - 1; i >= 0; --i) {
    TControl* control = pnlTools->Controls(i);
    if (IsToolControl(control)) delete control;
  }
  Tools.clear();
}

void TfrmTools::BuildRow(const System::AnsiString& path) { Build(path, false); }
void TfrmTools::BuildColumn(const System::AnsiString& path) { Build(path, true); }

void TfrmTools::Build(const System::AnsiString& path, bool vertical) {
  if (!LoadTools(path)) return;
  const int count = static_cast<int>(Tools.size());
  // Sized for all loaded tools first: three in a column at the default sizes need (32 + 2) * 3 + 2
  // + 2 = 106. A resize set off here finds no tool buttons, since LoadTools has just deleted them,
  // so it does not matter that Vertical still has its old value.
  if (vertical) SetHeight((ButtonHeight + VerticalGap) * count + TopMargin + BottomMargin);
  else SetWidth((ButtonWidth + HorizontalGap) * count + LeftMargin + RightMargin);
  Vertical = vertical;
  int position = vertical ? TopMargin : LeftMargin;
  for (auto it = Tools.begin(); it != Tools.end();) {
    const System::AnsiString& name = it->first;
    const TsgGeneralTool& tool = it->second;
    // Owned by the frame, so a frame destroyed without ClearTools frees them too.
    auto* button = new TSpeedButton(this);
    button->SetName(name);
    button->SetHint(platform::Utf8ToWide(tool.Description.empty() ? name : tool.Description));
    button->ShowHint = true;
    button->Flat = true;
    // A row's glyphs sit at the left edge of their buttons, a column's in the middle.
    button->Margin = vertical ? -1 : 0;
    button->OnClick = [this](TObject* sender) { ToolButtonClick(sender); };
    if (vertical)
      button->SetBounds((pnlTools->ClientWidth() - ButtonWidth) / 2, position, ButtonWidth, ButtonHeight);
    else
      button->SetBounds(position, (pnlTools->ClientHeight() - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
    // Tried before SetParent, so a rejected button was never on the panel. Both name and tool
    // refer into the map entry and must not be used after the erase, which returns the next entry.
    if (!LoadGlyph(name, tool, *button)) {
      delete button;
      it = Tools.erase(it);
      continue;
    }
    button->SetParent(pnlTools);
    button->SetEnabled(tool.Enabled);
    position += vertical ? ButtonHeight + VerticalGap : ButtonWidth + HorizontalGap;
    ++it;
  }
  // A tool left out above takes no room.
  const int shown = static_cast<int>(Tools.size());
  // With one of three column tools left out, the height falls from 106 to (32 + 2) * 2 + 2 + 2 =
  // 72. The buttons need no move, as position advanced only for those kept.
  if (shown != count) {
    if (vertical) SetHeight((ButtonHeight + VerticalGap) * shown + TopMargin + BottomMargin);
    else SetWidth((ButtonWidth + HorizontalGap) * shown + LeftMargin + RightMargin);
  }
}

bool TfrmTools::LoadGlyph(const System::AnsiString& name, const TsgGeneralTool& tool, TSpeedButton& button) {
  if (!tool.Icon.empty()) {
    std::error_code error;
    // An icon file that is missing or cannot be examined keeps the tool, just without a glyph; the
    // error_code form reports trouble without throwing. The program's icon is tried only when Icon
    // is empty.
    if (std::filesystem::is_regular_file(tool.Icon, error)) {
      TBitmap bitmap;
      if (!bitmap.LoadFromFile(tool.Icon)) {
        Errors.SetError(L"The general tool \"" + platform::Utf8ToWide(name) + L"\" is skipped: its icon \"" +
                            platform::Utf8ToWide(tool.Icon) + L"\" is no bitmap.",
                        1);
        return false;
      }
      button.Glyph()->Assign(bitmap);
      button.GlyphChanged();
    }
  } else if (!tool.ExePath.empty()) {
    TBitmap icon;
    if (DrawSmallFileIcon(tool.ExePath, 0, 32, 32, &icon)) {
      button.Glyph()->Assign(icon);
      button.GlyphChanged();
    }
  }
  return true;
}

void TfrmTools::pnlToolsResize(TObject*) {
  // One coordinate is centred and stays fixed while the other advances. In a row with a client
  // height of 40 and the default sizes, y is (40 - 32) / 2 = 4 and x runs 2, 36, 70.
  int x = Vertical ? (pnlTools->ClientWidth() - ButtonWidth) / 2 : LeftMargin;
  int y = Vertical ? TopMargin : (pnlTools->ClientHeight() - ButtonHeight) / 2;
  for (int i = 0; i < pnlTools->ControlCount(); ++i) {
    TControl* control = pnlTools->Controls(i);
    if (!IsToolControl(control)) continue;
    control->SetBounds(x, y, control->Width(), control->Height());
    if (Vertical) y += control->Height() + VerticalGap;
    else x += control->Width() + HorizontalGap;
  }
}

void TfrmTools::ToolButtonClick(TObject* sender) {
  auto* component = dynamic_cast<TComponent*>(sender);
  if (component && !component->Name().empty()) RunTool(component->Name());
}

bool TfrmTools::RunShortcut(bool shift, bool alt, bool ctrl, const System::AnsiString& key) {
  // An empty key text is refused because a tool without a shortcut has an empty key and no
  // modifiers, and would match it.
  if (Tools.empty() || key.empty()) return false;
  std::vector<System::AnsiString> matching;
  for (const auto& [name, tool] : Tools)
    if (tool.Shortcut.Match(shift, alt, ctrl, key)) matching.push_back(name);
  // Names first: a tool's program may pump messages that reload the tools.
  for (const auto& name : matching) RunTool(name);
  return true;
}

void TfrmTools::RunTool(const System::AnsiString& name) {
  // A name that a reload has removed since it was collected is passed over here.
  const auto found = Tools.find(name);
  if (found == Tools.end()) return;
  // The launch holds its own copies, so the map entry is no longer needed once OpenFile runs. The
  // services are listed in the member order of TsgToolServices.
  const TsgToolLaunch launch = BuildToolLaunch(found->second, {OnGetTagValue, OnGetDicomDirPath, OnGetSessionId});
  OpenFile(launch.Program, launch.Arguments);
}

void TfrmTools::OpenFile(const std::string& program, const std::vector<std::string>& arguments) {
  if (OnOpenFile) OnOpenFile(program, arguments);
}

}  // namespace app
