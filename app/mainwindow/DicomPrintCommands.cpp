// The main window's DICOM print: the drop-down button tbDicomPrint with its menu
// m_DICOMPrintPopupMenu, set up from [DICOM PRINT] and [COMPOSER], and the commands behind
// it (TanMainWindowPrintCommands picks each one's writer or wizard). The stack windows' own
// print button and menu items come here too.
#include <memory>

#include "app/mainwindow/MainWindowPrintHost.h"
#include "app/mainwindow/TFormApplication.h"
#include "print/jobs/CancelFlags.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace vistrel_main {

using vistrel::TPrintCommand;

namespace {

// Appends the item to its parent, so the order of the calls is the order in the menu. Radio items
// share group 1, where VCL lets one check clear the others; plain items stay in group 0.
TMenuItem* NewPrintItem(TComponent* owner, TMenuItem* parent, const char* name, const wchar_t* caption, bool radio) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  item->RadioItem = radio;
  item->GroupIndex = radio ? 1 : 0;
  parent->Add(item);
  return item;
}

}  // namespace

// Has to run before SetPrintActions and the other print methods, since it creates the menu items
// and the host they work with. It ends with a first set of commands without special actions.
void TFormApplication::BuildDicomPrintMenu() {
  m_DICOMPrintPopupMenu = new TPopupMenu(this);
  m_DICOMPrintPopupMenu->SetName("m_DICOMPrintPopupMenu");
  TMenuItem* root = m_DICOMPrintPopupMenu->Items();
  pmiDicomPrint_PrintScreen = NewPrintItem(this, root, "pmiDicomPrint_PrintScreen", L"Print Screen", true);
  pmiDicomPrint_ShowComposer = NewPrintItem(this, root, "pmiDicomPrint_ShowComposer", L"Show Composer", false);
  // A caption of a single dash makes a separator line in VCL.
  NewPrintItem(this, root, "N2", L"-", false);
  pmiDicomPrint_AddImage = NewPrintItem(this, root, "pmiDicomPrint_AddImage", L"Add Image", true);
  pmiDicomPrint_AddPage = NewPrintItem(this, root, "pmiDicomPrint_AddPage", L"Add Page", true);
  // Both a radio item and a submenu: it carries the check and the visibility of the AddRange
  // command, while the two plain items inside it do the work. It gets no click handler of its own.
  pmiDicomPrint_AddRangeBox = NewPrintItem(this, root, "pmiDicomPrint_AddRangeBox", L"Add Range", true);
  pmiDicomPrint_MarkFirstImageOfRange =
      NewPrintItem(this, pmiDicomPrint_AddRangeBox, "pmiDicomPrint_MarkFirstImageOfRange", L"Mark First ", false);
  pmiDicomPrint_AddRange = NewPrintItem(this, pmiDicomPrint_AddRangeBox, "pmiDicomPrint_AddRange", L"Add Range", false);
  pmiDicomPrint_AddStack = NewPrintItem(this, root, "pmiDicomPrint_AddStack", L"Add Stack", true);

  tbDicomPrint->SetCaption(L"Dicom Print");
  tbDicomPrint->SetStyle(tbsDropDown);
  tbDicomPrint->DropdownMenu = m_DICOMPrintPopupMenu;
  tbDicomPrint->OnClick = [this](TObject* s) { tbDicomPrintClick(s); };
  m_DICOMPrintPopupMenu->OnPopup = [this](TObject* s) { m_DICOMPrintPopupMenuPopup(s); };
  pmiDicomPrint_PrintScreen->OnClick = [this](TObject* s) { pmiDicomPrint_PrintScreenClick(s); };
  pmiDicomPrint_ShowComposer->OnClick = [this](TObject* s) { pmiDicomPrint_ShowComposerClick(s); };
  pmiDicomPrint_AddImage->OnClick = [this](TObject* s) { pmiDicomPrint_AddImageClick(s); };
  pmiDicomPrint_AddPage->OnClick = [this](TObject* s) { pmiDicomPrint_AddPageClick(s); };
  pmiDicomPrint_MarkFirstImageOfRange->OnClick = [this](TObject* s) { pmiDicomPrint_MarkFirstImageOfRangeClick(s); };
  pmiDicomPrint_AddRange->OnClick = [this](TObject* s) { pmiDicomPrint_AddRangeClick(s); };
  pmiDicomPrint_AddStack->OnClick = [this](TObject* s) { pmiDicomPrint_AddStackClick(s); };

  // The host must exist before the next call, which dereferences it to build the commands.
  FPrintHost = std::make_unique<TMainWindowPrintHost>(*this);
  SetPrintActions({});
}

// May be called again to exchange the actions. A new commands object is built each time, so what
// the former one remembered is gone, and the settings are read afresh for the validity, shortcuts
// and flags below.
void TFormApplication::SetPrintActions(vistrel::TPrintCommandActions actions) {
  FPrintCommands = std::make_unique<vistrel::TanMainWindowPrintCommands>(*FPrintHost, std::move(actions));
  // The items from the settings; a section that is not valid gives no shortcuts.
  const orn_ini::TanDicomPrintIni print;
  const orn_ini::TanComposerIni composer;
  FPrintCommands->Configure(print.IsValid(), composer.IsValid());
  // Only this shortcut comes from the print settings; the other six come from the composer
  // settings.
  pmiDicomPrint_PrintScreen->ShortCut = print.GetPrintScreenShortCut();
  pmiDicomPrint_ShowComposer->ShortCut = composer.GetShowComposerShortCut();
  pmiDicomPrint_AddImage->ShortCut = composer.GetAddImageShortCut();
  pmiDicomPrint_AddPage->ShortCut = composer.GetAddPageShortCut();
  pmiDicomPrint_AddStack->ShortCut = composer.GetAddStackShortCut();
  pmiDicomPrint_MarkFirstImageOfRange->ShortCut = composer.GetMarkFirstImageOfRangeShortCut();
  pmiDicomPrint_AddRange->ShortCut = composer.GetAddRangeShortCut();
  FComposerAvailable = composer.IsValid();
  // Either section is enough. With only the composer's valid, both flags are true; with only the
  // print section valid, this one is true and FComposerAvailable is false.
  FDicomPrintConfigured = print.IsValid() || composer.IsValid();
  // Comes last, because the visibility copied to the items depends on the Configure call above.
  MirrorDicomPrintMenu();
}

// The items show the commands' state: visibility, the radio check of the last command.
void TFormApplication::MirrorDicomPrintMenu() {
  // The commands object holds the state and the items merely copy it, so each method here that may
  // change a command's state calls this afterwards.
  if (!FPrintCommands) return;
  const vistrel::TanMainWindowPrintCommands& c = *FPrintCommands;
  pmiDicomPrint_PrintScreen->Visible = c.Visible(TPrintCommand::PrintScreen);
  pmiDicomPrint_PrintScreen->Enabled = c.Enabled(TPrintCommand::PrintScreen);
  pmiDicomPrint_ShowComposer->Visible = c.Visible(TPrintCommand::ShowComposer);
  pmiDicomPrint_AddImage->Visible = c.Visible(TPrintCommand::AddImage);
  pmiDicomPrint_AddPage->Visible = c.Visible(TPrintCommand::AddPage);
  // Hiding this box hides both range items inside it, so they need no line of their own.
  pmiDicomPrint_AddRangeBox->Visible = c.Visible(TPrintCommand::AddRange);
  pmiDicomPrint_AddStack->Visible = c.Visible(TPrintCommand::AddStack);
  const std::pair<TPrintCommand, TMenuItem*> radios[] = {{TPrintCommand::PrintScreen, pmiDicomPrint_PrintScreen},
                                                         {TPrintCommand::AddImage, pmiDicomPrint_AddImage},
                                                         {TPrintCommand::AddPage, pmiDicomPrint_AddPage},
                                                         {TPrintCommand::AddRange, pmiDicomPrint_AddRangeBox},
                                                         {TPrintCommand::AddStack, pmiDicomPrint_AddStack}};
  // Each of the five items is set, not just the checked one, so an old check is cleared.
  // ShowComposer is not among them; if the commands report none of the five, no item stays
  // checked.
  for (const auto& [command, item] : radios) item->SetChecked(c.Checked() == command);
}

// A hidden button is left alone, so its enabled state may be out of date until a refresh after it
// is shown.
void TFormApplication::RefreshDicomPrintButton() {
  if (tbDicomPrint->Visible()) tbDicomPrint->SetEnabled(CanDicomPrint());
}

// Common path of the menu items that stand for a command: run it, then copy the state back, as the
// run may have changed which command is checked.
void TFormApplication::RunDicomPrintCommand(TPrintCommand command) {
  if (!FPrintCommands) return;
  FPrintCommands->Run(command);
  MirrorDicomPrintMenu();
}

// A click on the button itself names no command; the commands object decides through Repeat what
// is run again.
void TFormApplication::tbDicomPrintClick(TObject*) {
  if (!FPrintCommands) return;
  FPrintCommands->Repeat();
  MirrorDicomPrintMenu();
}

// The state is brought up to date first and copied second, so the menu opens with the current
// items.
void TFormApplication::m_DICOMPrintPopupMenuPopup(TObject*) {
  if (!FPrintCommands) return;
  FPrintCommands->UpdateMenu();
  MirrorDicomPrintMenu();
}

void TFormApplication::pmiDicomPrint_PrintScreenClick(TObject*) { RunDicomPrintCommand(TPrintCommand::PrintScreen); }
void TFormApplication::pmiDicomPrint_ShowComposerClick(TObject*) { RunDicomPrintCommand(TPrintCommand::ShowComposer); }
void TFormApplication::pmiDicomPrint_AddImageClick(TObject*) { RunDicomPrintCommand(TPrintCommand::AddImage); }
void TFormApplication::pmiDicomPrint_AddPageClick(TObject*) { RunDicomPrintCommand(TPrintCommand::AddPage); }
void TFormApplication::pmiDicomPrint_AddRangeClick(TObject*) { RunDicomPrintCommand(TPrintCommand::AddRange); }
void TFormApplication::pmiDicomPrint_AddStackClick(TObject*) { RunDicomPrintCommand(TPrintCommand::AddStack); }

// Marking is a step of its own and not a TPrintCommand, so it bypasses RunDicomPrintCommand, yet
// the menu is still mirrored, since the mark can change what the commands report.
void TFormApplication::pmiDicomPrint_MarkFirstImageOfRangeClick(TObject*) {
  if (!FPrintCommands) return;
  FPrintCommands->MarkFirstImageOfRange();
  MirrorDicomPrintMenu();
}

// Entry for a stack window's own print button: the window is passed along, so the print does not
// depend on which one is active. The menu is not mirrored here.
void TFormApplication::PrintStackWindow(vistrel::iPRINT_STACK_OWNER& window) {
  if (FPrintCommands) FPrintCommands->PrintStack(window);
}

// Takes no window: the image is that of the active one, as the commands object determines it.
void TFormApplication::AddImageFromStackWindow() {
  if (FPrintCommands) FPrintCommands->AddActiveImage();
}

}  // namespace vistrel_main
