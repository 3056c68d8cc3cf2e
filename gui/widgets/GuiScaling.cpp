/*
 * Multiplies control geometry and font sizes by a scale factor, dropping the fraction: 30 at 1.25
 * gives 37. The factor applies to the current bounds, so a second call scales them again.
 */
#include "gui/widgets/GuiScaling.h"

namespace app {

namespace {
int Times(int value, double scale) { return static_cast<int>(value * scale); }
}  // namespace

void ScaleControl(TControl* control, double scale) {
  if (!control || scale == 1.0) return;
  control->SetBounds(Times(control->Left(), scale), Times(control->Top(), scale), Times(control->Width(), scale),
                     Times(control->Height(), scale));
}

// The size comes from the font entry and so does not build up over calls, while the position does.
void ApplyScaledFont(TControl* control, const TvsFontEntry& font, double scale) {
  if (!control) return;
  control->Font.Name = font.Name;
  control->Font.Size = Times(font.Size, scale);
  control->FontChanged();
  control->SetBounds(Times(control->Left(), scale), Times(control->Top(), scale), control->Width(), control->Height());
}

}  // namespace app
