#pragma once

// JSON forms of the channel catalogue: what the `registry` request answers and what the
// web interface's generated copy holds.

#include "json/json_fwd.h"
#include "normalized/channel_catalogue.h"

namespace varnell_core::normalized {

// One entry: `id`, `label`, `labelPt`, `category`, `unit`, `provenance`, `requires`,
// `kind`, `verification`, `description`, `formula` (null when absent), `enumLabels`
// (possibly empty), `min`, `max` (null when absent or not finite), `smoothable`.
json::Value channel_def_json(const ChannelDef& def);

// The 258 entries in catalogue order.
json::Value channel_catalogue_json();

// The values GT7 does not send: `id`, `label`, `labelPt`, `category`, `keywords`,
// `provenance` ("UNAVAILABLE"), `reason`, `reasonPt`, in display order.
json::Value unavailable_values_json();

// The answer of the request `registry`: {"channels": [...]}.
json::Value registry_request_answer();

}  // namespace varnell_core::normalized
