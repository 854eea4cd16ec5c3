#pragma once

// Reading the per-frame game snapshot back from a recorded frame's "input" object, the form
// model/session_input_json.h writes. Any thread.

#include "json/json_fwd.h"
#include "model/session_input.h"

namespace varnell_core::recorder::frame {

// Every key optional (a missing one keeps the snapshot's default), unknown keys skipped, a
// repeated key refused. Integers at their exact widths ("gear" 0 to 255, "timing_sample"
// unsigned 64-bit), never a float in their place; null in "fuel_level", "fuel_capacity",
// "speed", "rpm" or a "tyre_temp" element reads as NaN, null elsewhere as none; "position"
// exactly three numbers, "tyre_temp" exactly four, "official_last_lap" exactly two, and no
// single-precision number beyond the float range. Throws json::ReadError.
model::SessionInput read_session_input(const json::Node& node);

}  // namespace varnell_core::recorder::frame
