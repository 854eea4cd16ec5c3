#pragma once

#include "json/json_fwd.h"
#include "normalized/frame.h"

namespace varnell_core::normalized {

// The frame's JSON form: {"cap", "seq", "source", "t", "v"}; `v` holds 258 numbers with
// null for every absent (NaN) value, and a non-finite `t` is null.
json::Value frame_json(const Frame& frame);

}  // namespace varnell_core::normalized
