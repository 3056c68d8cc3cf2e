// The process-wide cancel flag of print work: 0 clears, 1 sets, anything else leaves the flag;
// returns the flag. The waits poll it while they serve messages, so a cancel click reaches a
// running job.
#pragma once

#include <cstdint>

namespace vistrel::print {

uint8_t PrintCancelFlag(int request);

}  // namespace vistrel::print
