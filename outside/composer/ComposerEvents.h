// The five named events through which the workstation talks to a running composer
// ("COMPOSERMSG_" + word + run id): it asks whether the composer may close (answered YES or NO),
// tells it to close, or brings it to the front.
#pragma once

#include <memory>
#include <string>

#include "platform/process/Event.h"

namespace outside_print {

struct TComposerEvents {
  std::unique_ptr<platform::Event> CanClose, Yes, No, Close, Activate;
  // Opens the events of run `id`; false when one is missing.
  bool Open(const std::string& id);
  // Whether the event was set, taking it.
  static bool Taken(platform::Event* event);
};

}  // namespace outside_print
