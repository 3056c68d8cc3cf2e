/*
 * Answers the controls' requests for colours, texts, settings and the image module by passing them
 * to the start-up record; without a record the caller gets its fallback, an empty text or null.
 */
#include "gui/widgets/StartupResources.h"

#include "gui/startup/ColorsAndFonts.h"

namespace app {

TColor TStartupResources::GetColor(const std::string& name, TColor fallback) {
  TsgColors* colors = record_ ? record_->GetColors() : nullptr;
  // The fallback also serves a record without a colour table.
  return colors ? colors->GetColor(std::wstring(name.begin(), name.end()), fallback) : fallback;
}

std::wstring TStartupResources::GetText(const std::wstring& page) { return record_ ? record_->GetText(page) : L""; }

platform::ResourceModuleHandle TStartupResources::GetImagesModule() {
  return record_ ? record_->GetImagesModule() : nullptr;
}

std::wstring TStartupResources::GetStudyStatusSetting(const std::wstring& key, const std::wstring& fallback) {
  return record_ ? record_->GetStudyStatusSetting(key, fallback) : fallback;
}

}  // namespace app
