// Shows the owner-drawn popup with the item painter's colours, the study-status drop-down and
// the free-matrix chooser on the screen, points at an entry of each with the real pointer
// (xdotool, when there is one) and saves a screenshot of each into the folder given.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/support/PropertiesBag.h"
#include "gui/support/PropertiesPage.h"
#include "gui/widgets/FreeMatrixControl.h"
#include "gui/widgets/StudyStatusControl.h"
#include "gui/widgets/tests/IconFile.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"

namespace {

using namespace app;

// The start-up record as far as these windows read it, from the English module.
class ModuleResources : public iWIDGET_RESOURCES {
 public:
  // GetText needs module_, which the initializer list has already set when the body runs.
  explicit ModuleResources(platform::ResourceModuleHandle module) : module_(module) {
    colors_.Init(GetText(L"GUI_COLORS"), -1);
  }
  // An entry may give its colour in two ways: a `value` text, which wins when present, or separate
  // red, green and blue attributes. The fallback is returned when the entry is missing or its text
  // cannot be converted.
  TColor GetColor(const std::string& name, TColor fallback) override {
    if (!colors_.SeekChild(std::wstring(name.begin(), name.end()))) return fallback;
    const std::wstring value = colors_.GetChildAttribute<std::wstring>(L"value", L"", -1);
    if (!value.empty()) {
      try {
        return StringToColor(std::string(value.begin(), value.end()));
      } catch (const EConvertError&) {
        return fallback;
      }
    }
    // A channel that is not given counts as 0, so an entry with only red="255" is pure red.
    const int r = colors_.GetChildAttribute<int32_t>(L"red", 0, -1), g = colors_.GetChildAttribute<int32_t>(L"green", 0, -1),
              b = colors_.GetChildAttribute<int32_t>(L"blue", 0, -1);
    // Red goes into the lowest byte: red 1, green 2, blue 3 give 0x030201.
    return r | g << 8 | b << 16;
  }
  std::wstring GetText(const std::wstring& page) override {
    platform::ResourceHandle resource = platform::FindResource(module_, page, L"XML");
    if (!resource) return L"";
    return DecodeResourceText(platform::LoadResource(module_, resource), platform::SizeofResource(module_, resource));
  }
  platform::ResourceModuleHandle GetImagesModule() override { return module_; }
  // Handing back the caller's fallback leaves the status control with its default opening and
  // closing rules.
  std::wstring GetStudyStatusSetting(const std::wstring&, const std::wstring& fallback) override { return fallback; }

 private:
  // Borrowed: main loads the module and frees it after this object is gone.
  platform::ResourceModuleHandle module_;
  TsgPropertiesPage colors_;
};

// The scenes run no modal loop, so windows are painted and pointer moves handled only while this
// function processes messages. The short sleep keeps the wait from taking a whole processor core.
void Pump(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Moves the real pointer where a display server runs, else the platform's own.
void PointAt(int x, int y) {
  const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " 2>/dev/null";
  // The display is checked first, so xdotool is not started without one. A result other than 0, as
  // when the tool is not installed, also leads to SetCursorPos.
  if (std::getenv("DISPLAY") == nullptr || std::system(command.c_str()) != 0) SetCursorPos(x, y);
  // Gives the window under the pointer time to redraw its highlight before the screenshot.
  Pump(400);
}

// The outcome is printed for each picture and also returned, so that main can count failures.
bool Save(const std::string& folder, const char* name, const TRect& area) {
  const std::string path = folder + "/" + name;
  const bool ok = SaveScreenImage(path, area);
  std::printf("%s %s\n", ok ? "saved" : "cannot write", path.c_str());
  return ok;
}

// The height of each entry as the menu measures it.
int EntryTop(TMenuItem* root, int index) {
  // The measuring handlers need a canvas to measure text on; nothing is drawn on this one.
  TBitmap scratch;
  int top = 0;
  // Only the entries above `index` are added up, so index 0 gives 0 and index 4 gives the heights
  // of entries 0 to 3.
  for (int i = 0; i < index; ++i) {
    // These are starting values, 8 for a divider line and 20 for others. The handler may change
    // them by reference; without one they stand.
    int width = 120, height = root->Items(i)->IsLine() ? 8 : 20;
    if (root->Items(i)->OnMeasureItem) root->Items(i)->OnMeasureItem(root->Items(i), scratch.Canvas(), width, height);
    top += height;
  }
  return top;
}

// The popup template expects these three handlers. They can stay empty because the scene points at
// an entry but clicks none.
struct NoOwner {
  void OnCheckItem(const std::string&, int, bool) {}
  void OnRadioItem(const std::string&, int, bool) {}
  void OnMenuItem(const std::string&, int) {}
};

bool PopupScene(ModuleResources& resources, const std::string& folder, const std::string& icons) {
  TForm form(nullptr);
  form.SetCaption(L"Item painter");
  form.SetBounds(40, 40, 420, 300);
  TTntPopupMenu menu(nullptr);
  menu.OwnerDraw = true;
  NoOwner owner;
  TVCLDynamicPopup<NoOwner> popup(&owner);
  popup.SetResources(&resources);
  TVCLBitmapSet pictures;
  TBitmap icon;
  LoadIconFile(icons + "/report.ico", icon);
  TBitmap picture;
  picture.SetSize(icon.Width(), icon.Height());
  // The icon is copied onto a plain bitmap of its own size, since the picture set is filled from
  // bitmaps.
  picture.Canvas()->Draw(0, 0, icon);
  pictures.AddBitmap("normal", &picture);
  popup.AddCheckItem("", L"Show overlay", L"", 1, nullptr, 0, true, true);
  popup.AddCheckItem("", L"Show ruler", L"", 2, nullptr, 0, true, false);
  popup.AddDivider("");
  // Both radio items get this one number, which makes them alternatives to each other.
  const int group = popup.NextGroupIndex();
  popup.AddRadioItem("", L"One by one", L"", 3, nullptr, 0, true, true, static_cast<uint8_t>(group));
  popup.AddRadioItem("", L"Two by two", L"", 4, nullptr, 0, true, false, static_cast<uint8_t>(group));
  popup.AddMenuItem("", L"Report", L"", 5, &pictures, TShortCut(scCtrl | 'R'), true);
  popup.AddMenuItem("", L"Print (not available)", L"", 6, nullptr, 0, false);
  popup.AttachTo(menu.Items());
  form.Show();
  Pump(300);
  const TPoint at = form.ClientToScreen(Point(30, 30));
  menu.Popup(at.x, at.y);
  Pump(300);
  // Point at "Two by two" so the picture shows the hot colours.
  PointAt(at.x + 60, at.y + 4 + EntryTop(menu.Items(), 4) + 10);
  // The area is given as left, top, right and bottom. The form covers 40 to 460 across and 40 to
  // 340 down, so the picture keeps a margin of 10 to 20 pixels around it.
  const bool ok = Save(folder, "popup_item_painter.png", Rect(30, 20, 480, 360));
  // The items belong to `popup` but sit in `menu`, so they are taken out while both still exist.
  popup.Clear();
  return ok;
}

bool StudyStatusScene(ModuleResources& resources, const std::string& folder, const std::string& icons) {
  TForm form(nullptr);
  form.SetCaption(L"Study status");
  form.SetBounds(40, 40, 420, 300);
  TToolBar bar(nullptr);
  bar.ButtonWidth = 90;
  bar.ShowCaptions = true;
  bar.SetParent(&form);
  bar.SetHeight(30);
  bar.SetAlign(alTop);
  TToolButton button(nullptr);
  button.SetParent(&bar);
  button.SetStyle(tbsDropDown);
  button.SetCaption(L"Status");
  TTntPopupMenu menu(nullptr);
  menu.OwnerDraw = true;
  button.DropdownMenu = &menu;
  TStudyStatusControl control;
  // The settings are read before the definitions, since the names in them are matched to ids when
  // the statuses load.
  control.ReadOpenCloseStatus(&resources);
  const std::wstring folderWide(icons.begin(), icons.end());
  control.LoadStatuses(
      L"<Statuses>"
      L"<Status StatusID=\"2\" StatusName=\"New\" DisplayName=\"New\" IconFileName=\"new.ico\"/>"
      L"<Status StatusID=\"4\" StatusName=\"Read\" DisplayName=\"Read\" IconFileName=\"read.ico\"/>"
      L"<Status StatusID=\"6\" StatusName=\"In review\" DisplayName=\"In review\" IconFileName=\"review.ico\"/>"
      L"<Status StatusID=\"8\" StatusName=\"Reported\" DisplayName=\"Reported\" IconFileName=\"report.ico\"/>"
      L"<Status StatusID=\"9\" StatusName=\"Archived\" DisplayName=\"Archived\" Manual=\"false\"/>"
      L"</Statuses>",
      folderWide);
  control.LoadStudyStates(L"<Studies><Study StudyUID=\"1.2.3\" StatusID=\"4\"/></Studies>");
  control.AttachButton(&button);
  control.SelectStudy("1.2.3");  // the default opening rule: 4 becomes 6
  // This scene registers no notification, so the status chosen by the opening rule is written back
  // by hand, as an owner's callback would do.
  control.SetStudyStatus("1.2.3", 6);
  // With the study at 6, the hint is that of the next manual status, 8, "Reported".
  button.SetHint(control.GetHint());
  form.Show();
  Pump(300);
  const TPoint at = button.ClientToScreen(Point(0, button.Height()));
  menu.Popup(at.x, at.y);
  Pump(300);
  // Index 3 is the fourth entry, id 8. "Archived" is not manual and has no entry in the menu.
  PointAt(at.x + 60, at.y + 4 + EntryTop(menu.Items(), 3) + 12);  // "Reported"
  const bool ok = Save(folder, "study_status_dropdown.png", Rect(30, 20, 480, 360));
  control.Popup().Clear();
  return ok;
}

bool FreeMatrixScene(ModuleResources& resources, const std::string& folder) {
  TFreeMatrixControl chooser(nullptr, true, 3, 4);
  chooser.ApplyGuiResources(&resources);
  for (int cell : {0, 1, 5}) chooser.SetCellState(cell, true);
  // Moves the chooser to a known corner and keeps the size it chose for itself, so the screenshot
  // area can be worked out from its width and height.
  chooser.SetBounds(80, 80, chooser.Width(), chooser.Height());
  chooser.Show();
  Pump(300);
  // Point at row 2, column 3.
  const TPoint cell = chooser.pbCells->ClientToScreen(Point(4 + 2 * 44 + 20, 4 + 44 + 20));
  PointAt(cell.x, cell.y);
  // With the chooser at 80, 80 this leaves 20 pixels on each side: the right edge is 80 + width +
  // 20.
  return Save(folder, "free_matrix_chooser.png",
              Rect(60, 60, 100 + chooser.Width(), 100 + chooser.Height()));
}

}  // namespace

// Exit codes: 0 when all pictures were saved, 1 when the module is missing or a scene failed, 2
// when the folder argument is not given.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: widget_screens <screenshot folder>\n");
    return 2;
  }
  platform::Application app(argc, argv, true);
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string icons = (std::filesystem::temp_directory_path() / ("status_icons_" + std::to_string(std::rand()))).string();
  std::filesystem::create_directories(icons);
  // These file names must match the IconFileName values in StudyStatusScene; PopupScene loads
  // report.ico as well.
  test::WriteIcon(icons + "/new.ico", 16, 0xE0A040);
  test::WriteIcon(icons + "/read.ico", 16, 0x40C040);
  test::WriteIcon(icons + "/review.ico", 16, 0x40A0F0);
  test::WriteIcon(icons + "/report.ico", 16, 0x4040E0);
  platform::ResourceModuleHandle module = platform::LoadResourceModule("Lingopack_English.dll");
  if (!module) {
    std::fprintf(stderr, "Lingopack_English.dll not found\n");
    return 1;
  }
  int failures = 0;
  {
    ModuleResources resources(module);
    // Each failed scene adds 1, and the later ones still run, so one bad picture does not hide the
    // others.
    failures += !PopupScene(resources, folder, icons);
    failures += !StudyStatusScene(resources, folder, icons);
    failures += !FreeMatrixScene(resources, folder);
  }
  // The block above has ended, so the resources object that uses this handle is already destroyed.
  platform::FreeResourceModule(module);
  std::filesystem::remove_all(icons);
  return failures == 0 ? 0 : 1;
}
