// The process-wide cancel flags of print work and of the secondary MPR series: 0 clears, 1
// sets, anything else leaves the flag; each returns the flag. The waits poll them while they
// serve messages, so a cancel click reaches a running job.
#pragma once

#include <cstdint>

namespace vistrel::print {

uint8_t PrintCancelFlag(int request);
uint8_t MprCancelFlag(int request);

}  // namespace vistrel::print
