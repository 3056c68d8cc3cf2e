// The patient caption: the strip at the top of the main window that names the shown patient:
// the counter "patient 2/5:" between the navigation buttons, then ID, name, sex and date of
// birth, each a title and a value. The main window fills it whenever a patient is shown; the
// GUI configuration gives it its titles, header word, text colour and scale once.
#pragma once

#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vistrel_main {

class TfrmPatientInfo : public TFrame {
 public:
  explicit TfrmPatientInfo(TComponent* owner);
  ~TfrmPatientInfo() override;

  // --- Components, left-aligned in this order ---
  TPanel* pnlNavigation;
  TToolBar* tbrPrevTools;
  TToolButton *tbFirstPatient, *tbPrevPatient;
  TBevel* bv8;
  TLabel* lblPatient;
  TBevel* bv9;
  TToolBar* tbrNextTools;
  TToolButton *tbNextPatient, *tbLastPatient;
  TBevel* bv0;
  TLabel *lblIDTitle, *lblID;
  TBevel* bv2;
  TLabel *lblNameTitle, *lblName;
  TBevel* bv4;
  TLabel *lblSexTitle, *lblSex;
  TBevel* bv6;
  TLabel *lblDOBTitle, *lblDOB;
  TImageList* ilNavigation;

  // An empty text hides the value and its title; otherwise both show with the value.
  virtual void SetPatientID(const std::wstring& text);
  virtual void SetPatientName(const std::wstring& text);
  virtual void SetPatientSex(const std::wstring& text);
  virtual void SetPatientBirthDate(const std::wstring& text);
  // The word before the counter; an empty text changes nothing.
  virtual void SetPatientHeader(const std::wstring& text);
  // Field titles; an empty text keeps the caption.
  virtual void SetIDTitle(const std::wstring& text);
  virtual void SetNameTitle(const std::wstring& text);
  virtual void SetSexTitle(const std::wstring& text);
  virtual void SetDOBTitle(const std::wstring& text);
  // Spacers, fonts, navigation buttons and the frame's width times the factor (truncated).
  virtual void Scale(double factor);
  virtual void SetTextColor(TColor color);
  virtual TColor GetTextColor() const { return FTextColor; }
  // The counter and the navigation buttons for `current` (1-based) of `count` patients.
  virtual void SetPatientPosition(int count, int current);
  // Lines the parts up left to right again after texts, visibility or widths changed.
  virtual void ArrangeLabels();

  void UpdateNavigationButtons();
  int PatientCount() const { return FPatientCount; }
  int CurrentPatient() const { return FCurrentPatient; }
  const std::wstring& Header() const { return FHeader; }

 private:
  void SetPair(TLabel* title, TLabel* value, const std::wstring& text);
  void ShowCounter(bool headerAlone);

  TColor FTextColor = 0;
  std::wstring FHeader = L"patient";
  int FPatientCount = -1;
  int FCurrentPatient = -1;
};

}  // namespace vistrel_main
