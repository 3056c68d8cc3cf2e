// The DICOMDIR navigator in the main window's look: its GUI texts and caption picture, its
// colours, its fonts and the GUI scale.
#pragma once

#include "browser/navigator/TNavigatorStyle.h"

namespace app {
class iRESOURCE_INITIALIZATION;
class TvsColors;
class TvsFonts;
}  // namespace app

namespace vistrel_main {

// Any of the three may be null: that part of the look keeps the navigator's own defaults.
ORN_browser::TNavigatorStyle MakeNavigatorStyle(app::iRESOURCE_INITIALIZATION* record, const app::TvsColors* colors,
                                                const app::TvsFonts* fonts, double scale);

}  // namespace vistrel_main
