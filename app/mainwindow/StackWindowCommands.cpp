// The stack windows' commands that reach the main window: the lossy-mode switch of the
// context menu, the client area's cell layout for dragging a window to another cell, and the
// file of an image that a window's tag viewer shows. (Their DICOM print commands are in
// DicomPrintCommands.cpp.)
#include <sstream>
#include <stdexcept>

#include "app/mainwindow/TFormApplication.h"
#include "fileset/proxy/TanWebSettingsIni.h"
#include "platform/com/Library.h"
#include "platform/vcl/TIniFile.h"
#include "platform/windows/Messages.h"

namespace vistrel_main {

void TFormApplication::tbLossyModeClick(TObject*) {
  // The button's state has already changed when this runs.
  const bool down = tbLossyMode->Down();
  if (FStudyBoxFrameSet) {
    const bool confirmed =
        !FPromptLossySwitch || ShowMessageBox(Texts.msgQueryReinitializeStacks + L"\n" + Texts.msgQueryToConfirm,
                                              Texts.msgWarningCaption, MB_ICONQUESTION | MB_OKCANCEL) == IDOK;
    if (confirmed) {
      for (int i = 0; i < FStudyBoxFrameSet->BoxCount(); ++i) FStudyBoxFrameSet->Box(i)->SetLossyState(down ? 1 : 0);
    } else {
      tbLossyMode->SetDown(!down);
    }
  }
  // The state that holds now is remembered, also a refused or panel-less switch. One that
  // cannot be kept still holds for this run; the user is told, as the VCL tells an exception.
  try {
    orn_ini::TanWebSettingsIni().SetLossy(tbLossyMode->Down());
  } catch (const EIniFileException& e) {
    ShowMessageBox(platform::Utf8ToWide(e.what()), Texts.msgErrorCaption, MB_OK | MB_ICONERROR);
  }
}

void TFormApplication::RequestLossyMode(bool down) {
  tbLossyMode->SetDown(down);
  tbLossyModeClick(tbLossyMode);
}

bool TFormApplication::GetCellLayout(int& rows, int& columns, std::vector<bool>& filled) {
  // Moving a window needs another cell to go to, all of them on screen.
  if (!FClientArea || FClientArea->CellCount() <= 1 || FClientArea->MaximizedIndex() != -1) return false;
  rows = FClientArea->Rows();
  columns = FClientArea->Columns();
  filled.assign(size_t(FClientArea->CellCount()), false);
  for (int i = 0; i < FClientArea->CellCount(); ++i) filled[size_t(i)] = FClientArea->CellHasWindow(i);
  return true;
}

bool TFormApplication::GetImageFileNames(int32_t study, int32_t series, int32_t stack, int32_t image,
                                         std::string& text, std::string& file) {
  if (image < 0) return false;
  // The stack's own image list, as its engine gets it: one line per image.
  std::ostringstream images, states, frames;
  std::string key;
  try {
    if (!FillEngineFileLists(study, series, stack, false, images, states, frames, key)) return false;
  } catch (const std::out_of_range&) {
    return false;
  }
  std::istringstream lines(images.str());
  std::string line;
  for (int32_t i = 0; std::getline(lines, line); ++i) {
    if (i < image) continue;
    if (line.empty() || line[0] == '\0') return false;  // past the last image
    // The key of an image is its SOP Instance UID (a key image is taken back by it); the
    // stack's key stands in where the record has none.
    std::string uid, path;
    text = GetStackImageKeys(study, series, stack, image, uid, path) ? uid : key;
    file = line;
    return true;
  }
  return false;
}

}  // namespace vistrel_main
