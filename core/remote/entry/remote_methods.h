#pragma once

// The link's own request methods that are neither the start and stop of sharing
// (remote/share) nor the connect of a follow (remote/follow): the driver's game and screen
// for the engineers, the identity of the followed driver and the copy of its finished
// sessions into this app's library. Each is the handler of its row in the request table; any
// shell thread.

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::remote {
struct RemoteLink;
}  // namespace varnell_core::remote

namespace varnell_core::remote::entry {

inline constexpr std::string_view kCopyCancelled = "cancelled";
inline constexpr std::string_view kCopyUnavailable = "copy unavailable";

// The event {"d":{"game":G,"screen":S},"t":"driverState"}: G and S copied from the params
// (null when missing or when the params are no object).
std::string driver_state_text(const json::Value& params);

// While sharing: the event kept as the session's last driver state (each engineer admitted
// later gets it) and sent to every engineer. Otherwise nothing is kept or sent. Null always.
json::Value remote_driver_state(RemoteLink& link, const json::Value& params);

// While following with a live connection and not told to stop: {"generation":G,"id":H}, the
// follow's generation and the driver's endpoint id. Otherwise null.
json::Value remote_sync_source(RemoteLink& link);

// The import of a followed driver's session file ("json") into this app's library, when
// "sourceId" and "generation" are the follow's, it was not told to stop and its connection
// is live; otherwise "cancelled". Holds the mode lock through the import, so no connect,
// disconnect or other copy changes the follow meanwhile: a blocking job's thread only.
// The core's answer or error text; "copy unavailable" when the core does not serve it.
Result<json::Value> copy_synced_session(RemoteLink& link, const json::Value& params);

}  // namespace varnell_core::remote::entry
