// Shows the main window dressed from the English module (colours, fonts, texts, tool-bar skins)
// with the patient caption at "patient 2/3:" and the message line flashing over two messages of
// a fake host, and saves screenshots into the folder given: caption_before_first_patient.png
// (the caption as the window shows it before any patient), main_window_look.png,
// caption_patient_2_of_3.png, skinned_toolbar.png, message_line_flash_on.png and
// message_line_flash_off.png. Then it waits for a real click on the message line (the run script
// sends it) and saves message_line_after_click.png with the second message steady.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/FakeHost.h"
#include "app/mainwindow/tests/ScreenProgram.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesBag.h"
#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"
#include "platform/resources/ResourceModule.h"
#include "platform/windows/tests/Pump.h"

namespace {

using namespace app;
using namespace app::test;

// The start-up record with the English module's pages and pictures.
class ModuleRecord : public TResourceInitialization {
 public:
  explicit ModuleRecord(HMODULE module) : module_(module) {}
  std::wstring GetText(const std::wstring& name) override {
    platform::ResourceHandle resource = platform::FindResource(module_, name, L"XML");
    if (!resource) return L"";
    return DecodeResourceText(platform::LoadResource(module_, resource), platform::SizeofResource(module_, resource));
  }
  HMODULE GetImagesModule() override { return module_; }
  TsgVersionInfoSet<std::wstring>* GetVersionInfoSet() override { return nullptr; }
  bool GetDesktopRect(TRect*) override { return false; }

 private:
  HMODULE module_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: look_screens <screenshot folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  int qtArgc = 1;
  platform::Application app(qtArgc, argv, true);
  EnglishModule module;
  if (!module.Handle()) return 1;
  bool ok = true;
  {
    auto host = vistrel_main::test::InstallFakeHost();
    host->messages = {"Study 1.2.3 was reported by the host.", "Prior study 4.5.6 is now available."};

    ModuleRecord record(module.Handle());
    PageColors colors(record.GetText(L"GUI_COLORS"));
    TvsFonts fonts(nullptr);
    vistrel_main::TFormApplication form(nullptr);
    form.SetBounds(0, 0, 1000, 400);
    form.ApplyGuiResources(&record, &colors, &fonts);
    form.SetCaption(L"Vistrel look");
    form.OnShow = nullptr;  // no start-up question and no file set: only the look
    form.Show();
    WaitUntilExposed(&form, 3000);
    ok = Save(form.pnlTools, folder, "caption_before_first_patient.png") && ok;
    form.FPatientInfo->SetPatientID(L"PID2");
    form.FPatientInfo->SetPatientName(L"Doe^Jane");
    form.FPatientInfo->SetPatientSex(L"F");
    form.FPatientInfo->SetPatientBirthDate(L"3/14/1961");
    form.FPatientInfo->tbrPrevTools->SetVisible(true);
    form.FPatientInfo->tbrNextTools->SetVisible(true);
    form.FPatientInfo->SetPatientPosition(3, 2);
    for (TToolButton* b : {form.tbFirstPatient, form.tbPrevPatient, form.tbPatientsList, form.tbNextPatient,
                           form.tbLastPatient, form.tbStackMatrix, form.tbHP}) {
      b->SetVisible(true);
      b->SetEnabled(true);
    }
    form.tbNextPatient->SetEnabled(false);  // as the navigation leaves it at a last patient
    form.tbZoom->SetDown(true);
    form.tbPatients->AlignControls();
    form.FPatientInfo->ArrangeLabels();
    form.FMessagePanel->SetVisible(true);
    form.FMessagePanel->StartPolling();
    form.FMessagePanel->tmrMessagesTimer(nullptr);  // the first pass at once
    form.FMessagePanel->tmrFlash->SetEnabled(false);  // each phase is shown by hand below
    ok = Save(&form, folder, "main_window_look.png") && ok;
    ok = Save(form.pnlTools, folder, "caption_patient_2_of_3.png") && ok;
    ok = Save(form.pnlTop, folder, "skinned_toolbar.png") && ok;
    ok = Save(form.pnlBottom, folder, "message_line_flash_on.png") && ok;
    form.FMessagePanel->tmrFlashTimer(nullptr);
    ok = Save(form.pnlBottom, folder, "message_line_flash_off.png") && ok;
    form.FMessagePanel->tmrFlashTimer(nullptr);
    form.FMessagePanel->tmrFlash->SetEnabled(true);

    // The run script clicks the message; the click dismisses it and the second one stays.
    const TPoint at = form.FMessagePanel->lblMessage->ClientToScreen(Point(20, 8));
    std::printf("click %d %d\n", at.x, at.y);
    std::fflush(stdout);
    platform::testing::PumpUntil([&] { return form.FMessagePanel->Messages().GetCount() <= 1; });
    if (form.FMessagePanel->Messages().GetCount() == 1) {
      ok = Save(form.pnlBottom, folder, "message_line_after_click.png") && ok;
    } else {
      std::printf("no click arrived\n");
      ok = false;
    }
    form.Hide();
  }
  return ok ? 0 : 1;
}
