// One computed slice of a secondary MPR series on its way from the stack window to the main
// window: the tile and the study box pass it up unchanged; the studies panel calls it with the
// tile's study, series and stack numbers. The call gives, after the last slice, the index of the
// new series' first stack in the study (left as it is otherwise); false when the slice did not
// become an object of the new series.
#pragma once

#include <functional>

namespace vistrel_program {

using TMprSliceRequest = std::function<bool(int study, int series, int stack, int& outputStack)>;

}  // namespace vistrel_program
