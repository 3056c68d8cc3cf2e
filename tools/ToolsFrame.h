// The general-tools frame: one flat button per tool of the tools ini, in a row or a column,
// with the tool's bitmap or its program's icon as glyph. A click runs the button's tool; the
// main window hands key presses to RunShortcut. Running a tool builds its argument list with
// the macros (ToolRun.h) and hands it to the creator's OnOpenFile.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/support/ErrorGuard.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "tools/ToolRun.h"

namespace app {

class TfrmTools : public TFrame {
 public:
  explicit TfrmTools(TComponent* owner);
  ~TfrmTools() override;

  // Refills the tools from the ini; false (nothing changed) when the file has no section.
  // A tool that cannot be shown (its name no identifier, its icon no picture) is left out
  // and named in Errors.
  virtual bool LoadTools(const System::AnsiString& path);
  virtual void SetButtonSize(int width, int height);
  virtual void ClearTools();
  virtual void BuildRow(const System::AnsiString& path);
  virtual void BuildColumn(const System::AnsiString& path);
  // Runs every tool whose shortcut matches, in map order. True whenever the frame has tools
  // and the key text is not empty, whether a tool matched or not.
  virtual bool RunShortcut(bool shift, bool alt, bool ctrl, const System::AnsiString& key);

  void ToolButtonClick(TObject* sender);
  void pnlToolsResize(TObject* sender);
  void RunTool(const System::AnsiString& name);

  // The button of a tool, or null.
  TSpeedButton* ToolButton(const System::AnsiString& name) const;

  TPanel* pnlTools;
  int ButtonWidth = 32;
  int ButtonHeight = 32;
  bool Vertical = false;
  const int TopMargin = 2, LeftMargin = 2, BottomMargin = 2, RightMargin = 2;
  const int VerticalGap = 2, HorizontalGap = 2;
  TsgToolsMap Tools;

  // The macros' services (TAG, DICOMDIR_PATH, SESSION_UID); an unset one leaves its macro's
  // name in place.
  decltype(TsgToolServices::OnGetTagValue) OnGetTagValue;
  decltype(TsgToolServices::OnGetDicomDirPath) OnGetDicomDirPath;
  decltype(TsgToolServices::OnGetSessionId) OnGetSessionId;
  // Starts a tool's program with its arguments; unset: the tools do nothing.
  std::function<void(const std::string& program, const std::vector<std::string>& arguments)> OnOpenFile;
  // Hands a program and its arguments to OnOpenFile, when it is set.
  void OpenFile(const std::string& program, const std::vector<std::string>& arguments);
  // The tools left out by the last load, with their reasons.
  TErrorGuard Errors;

 private:
  void Build(const System::AnsiString& path, bool vertical);
  // False when the tool's icon file exists but is no bitmap.
  bool LoadGlyph(const System::AnsiString& name, const TsgGeneralTool& tool, TSpeedButton& button);
  bool IsToolControl(const TControl* control) const;
};

}  // namespace app
