#pragma once

#include "normalized/frame.h"
#include "util/latest_slot.h"

namespace varnell_core::normalized {

// Where the newest frame waits for the windows: the engine thread (through the shell's host)
// and, while the app follows a driver, the peer link post into it; the shell's frame emitter
// takes it.
using LatestFrameSlot = util::LatestSlot<Frame>;

}  // namespace varnell_core::normalized
