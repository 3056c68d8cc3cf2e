// Pictures of the reconstruction-series dialog and the four export forms as the program makes
// them: the start-up record loaded with the language module named on the command line, its
// colours and fonts, and the GUI scale. Usage: dialog_look_demo <module> <scale> <folder> <tag>;
// writes <folder>/<dialog>_<tag>.png for each dialog.
#include <cstdio>
#include <fstream>
#include <string>

#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "derived/mpr/TanSecondaryMPRSeriesGUI.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/text/CForm.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Application.h"

namespace em = ORN_image::engine_msg;

namespace {

em::MprPreview Preview(int kind, int size, double extent) {
  em::MprPreview p;
  p.Kind = kind;
  p.Width = size;
  p.Height = size;
  p.Rgb.resize(size_t(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dx = x - size / 2, dy = y - size / 2;
      const uint8_t v = uint8_t(dx * dx + dy * dy < size * size / 8 ? 200 - (dx * dx + dy * dy) * 100 / size / size : 30);
      for (int c = 0; c < 3; ++c) p.Rgb[(size_t(y) * size + x) * 3 + c] = v;
    }
  p.Line[0] = 0;
  p.Line[1] = size / 2.0;
  p.Line[2] = size;
  p.Line[3] = size / 2.0;
  p.FirstExtent = extent;
  p.SecondExtent = extent;
  return p;
}

// Pending messages are handled before the capture so that the form has painted itself. A form that
// is not exposed in time is not captured, but it is still hidden so that it cannot cover the next
// one.
bool Shoot(TForm& form, const std::string& path) {
  form.Show();
  const bool shown = WaitUntilExposed(&form, 5000);
  Application->ProcessMessages();
  const bool saved = shown && SaveScreenshot(&form, path);
  form.Hide();
  if (!saved) std::fprintf(stderr, "no picture of %s\n", path.c_str());
  return saved;
}

}  // namespace

// Returns 2 when arguments are missing, 1 when at least one picture failed and 0 when all were
// saved.
int main(int argc, char** argv) {
  if (argc < 5) return 2;
  platform::Application application(argc, argv, true);
  const std::string module = argv[1], folder = argv[3], tag = argv[4];
  const double scale = platform::ReadC(argv[2]);
  const std::string exe = platform::ModuleFileName();
  // The process id keeps runs at the same time from sharing one settings file.
  const std::string prefix = "dialog_look_" + std::to_string(platform::CurrentProcessId());
  const std::string ini = exe.substr(0, exe.rfind('/') + 1) + prefix + ".ini";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before Load runs.
  std::ofstream(ini) << "[GUI]\nTextDLL=" << module << "\nImagesDLL=" << module << "\n";
  app::TResourceInitialization record;
  record.Load(-1, prefix);
  std::remove(ini.c_str());
  const app::TvsColors colors(&record);
  const app::TvsFonts fonts(&record);
  // The look holds pointers to the record, colours and fonts, so these must outlive every form
  // that uses it.
  const ORN_export::TExportLook look{&record, &colors, &fonts, scale};
  // The results are gathered with &=, which still calls Shoot after a failure, so one bad dialog
  // does not stop the others.
  bool all = true;

  {
    vistrel::TanSecondaryMPRSeriesGUI gui(nullptr);
    gui.ScaleDialog(scale);
    gui.SetSeriesName(L"Stack 1");
    gui.SetResources(&record);
    em::MprProjectionRecord r;
    r.SliceThickness = 1.25;
    r.PixelSize2 = 0.5;
    r.PixelSize3 = 0.5;
    // Read after ScaleDialog, so that the pictures are made for the scaled dialog. A width of 200
    // gives an extent of 200 / 2.5 = 80 below.
    const int side = gui.GetPreviewWidth();
    r.Previews[0] = Preview(0, side, 0);
    r.Previews[1] = Preview(1, side, side / 2.5);
    r.Previews[2] = Preview(3, side, side / 2.5);
    gui.SetProjections(r);
    all &= Shoot(*gui.Form(), folder + "/mpr_dialog_" + tag + ".png");
  }
  {
    ORN_export::TFormExportBMP form(nullptr, L"demo");
    form.ApplyLook(look);
    form.Setup(L"/tmp", L"CT_1_2");
    all &= Shoot(form, folder + "/export_image_" + tag + ".png");
  }
  {
    ORN_export::THintExportBMP form(nullptr);
    form.ApplyLook(look);
    // The hint forms get their path written straight into the edit field, where the other export
    // forms take folder and name through Setup.
    form.edFilePath->SetText(L"/tmp/CT_1_2.jpg");
    all &= Shoot(form, folder + "/export_image_auto_" + tag + ".png");
  }
  {
    ORN_export::TFormExportAVI form(nullptr);
    form.ApplyLook(look);
    form.Setup(L"/tmp", L"CT_stack");
    all &= Shoot(form, folder + "/export_avi_" + tag + ".png");
  }
  {
    ORN_export::TFormExportAVIHint form(nullptr);
    form.ApplyLook(look);
    form.edPath->SetText(L"/tmp/CT_stack.avi");
    all &= Shoot(form, folder + "/export_avi_auto_" + tag + ".png");
  }
  return all ? 0 : 1;
}
