#pragma once

#include "analysis/lap_trace.h"
#include "json/json_fwd.h"

namespace varnell_core::analysis {

// The `lap_trace` answer: {"channels": {id: [values]...}, "hz": 20.0, "t": [times]}. Channel
// members in byte order of their ids (a repeated id keeps the later channel); every f32 is
// widened exactly to f64 (0.1f prints as 0.10000000149011612); NaN and infinities are null.
json::Value trace_json(const LapTrace& trace);

}  // namespace varnell_core::analysis
