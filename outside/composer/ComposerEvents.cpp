/*
 * Opens one run's named events by id and polls them without blocking.
 */
#include "outside/composer/ComposerEvents.h"

#include "platform/process/Wait.h"

namespace outside_print {

bool TComposerEvents::Open(const std::string& id) {
  auto open = [&id](const char* word) { return platform::Event::Open(std::string("COMPOSERMSG_") + word + id); };
  CanClose = open("CAN_CLOSE_"), Yes = open("CAN_CLOSE_YES_"), No = open("CAN_CLOSE_NO_"), Close = open("CLOSE_"),
  Activate = open("ACTIVATE_");
  // Those that did open stay held even when this is false.
  return CanClose && Yes && No && Close && Activate;
}

bool TComposerEvents::Taken(platform::Event* event) {
  // A null event counts as not set; the zero timeout returns at once.
  return event && platform::WaitForObject(event, 0) == platform::kWaitObject0;
}

}  // namespace outside_print
