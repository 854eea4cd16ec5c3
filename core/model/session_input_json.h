#pragma once

// The JSON form of the per-frame game snapshot, as recordings store it under "input": the
// 29 keys in declaration order, compact. Any thread.

#include <string>

#include "json/json_fwd.h"
#include "model/session_input.h"

namespace varnell_core::model {

// Writes the object. Single-precision fields in their shortest f32 text, doubles in their
// shortest f64 text (a whole number keeps ".0"), absent or non-finite values null;
// `tyre_temp` is null per element. A `position` with a non-finite coordinate and an
// `official_last_lap` whose time is not finite are null as a whole, since the reader takes
// only numbers there.
void write_session_input(json::Writer& out, const SessionInput& input);

// The same object as its own text.
std::string session_input_json(const SessionInput& input);

}  // namespace varnell_core::model
