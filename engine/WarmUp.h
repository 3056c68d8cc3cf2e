// The one-time set-ups the first picture of a stack would otherwise pay for, done before the
// engine has its stack: the data dictionary the first header read loads, and the platform's
// font that the first text over the picture sets up.
#pragma once

namespace ORN_engine {

// Needs the application object (for the font); safe to call more than once. A set-up that
// fails is left to the first use, which reports it as before.
void WarmUp();

}  // namespace ORN_engine
