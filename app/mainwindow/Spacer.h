// A spacer bevel of the main window's bars: named, parented, aligned and of a fixed width.
#pragma once

#include "platform/vcl/ExtCtrls.h"

namespace vistrel_main {

inline TBevel* NewSpacer(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int width) {
  auto* bevel = new TBevel(owner);
  bevel->SetName(name);
  bevel->SetParent(parent);
  bevel->SetAlign(align);
  bevel->SetWidth(width);
  return bevel;
}

}  // namespace vistrel_main
