#pragma once
// Reference lap requests: the user's named reference laps in "gt7.db". Each request opens
// its own connection (on_request_database) and drops it before answering.
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// `filter` (a ReferenceFilter object; missing matches everything): the matching references,
// newest first.
Result<json::Value> reference_laps_request(const Request& request);
// `sessionId`, `lapId`, `name`: the created (or, for a lap already referenced, renamed)
// reference.
Result<json::Value> save_reference_lap_request(const Request& request);
// `id`, `name`: the renamed reference; "saved reference not found" for an unknown id.
Result<json::Value> rename_reference_lap_request(const Request& request);
// `id`, read before the database is opened: null, whether or not a reference had that id.
Result<json::Value> delete_reference_lap_request(const Request& request);

inline constexpr Method kReferenceLapMethods[] = {
    {"reference_laps", reference_laps_request},
    {"save_reference_lap", save_reference_lap_request},
    {"rename_reference_lap", rename_reference_lap_request},
    {"delete_reference_lap", delete_reference_lap_request},
};

}  // namespace varnell_core::bridge
