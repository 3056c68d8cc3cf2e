// A start-up record with pages and nothing else: GetText answers the page of that name from
// `pages`, an empty text for any other name.
#pragma once

#include <map>
#include <string>

#include "app/startup/TResourceInitialization.h"

class PagesOnly : public app::iRESOURCE_INITIALIZATION {
 public:
  std::map<std::wstring, std::wstring> pages;
  void LoadHints() override {}
  void LoadCursors() override {}
  std::wstring GetText(const std::wstring& name) override {
    auto it = pages.find(name);
    return it == pages.end() ? L"" : it->second;
  }
  std::wstring GetText2(const std::wstring&) override { return L""; }
  app::HMODULE GetTextModule() override { return {}; }
  app::HMODULE GetImagesModule() override { return {}; }
  app::HMODULE GetModule(const std::wstring&) override { return {}; }
  app::TsgFonts<TFont>* GetFonts() override { return nullptr; }
  app::TsgColors* GetColors() override { return nullptr; }
  app::TsgVersionInfoSet<std::wstring>* GetVersionInfoSet() override { return nullptr; }
  bool GetDesktopRect(TRect*) override { return false; }
  void GetCalibrationFactors(app::TCalibrationFactors&) override {}
  std::wstring GetDefaultCalibrationUnit() override { return L""; }
  System::AnsiString GetLanguageDll() override { return ""; }
};
