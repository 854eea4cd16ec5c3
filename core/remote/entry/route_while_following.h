#pragma once

// Where a request runs while the app follows a driver, for every method that is not one of
// the link's own: the engineer methods go to the driver (a pending answer), the rows not
// allowed while following are refused with "notWhileFollowing", the two methods that only
// make sense towards a driver fail while the app follows nobody, and the rest come back not
// handled for this app's own rows. Any thread of the shell; never waits on the network.

#include <string_view>

#include "json/json_fwd.h"
#include "remote/entry/remote_answer.h"

namespace varnell_core::remote {
struct RemoteLink;
}  // namespace varnell_core::remote

namespace varnell_core::remote::entry {

inline constexpr std::string_view kNotConnectedToDriver = "not connected to a driver";
inline constexpr std::string_view kNotConnected = "not connected";
inline constexpr std::string_view kDriverNotReachable = "the driver is not reachable right now";

// `allowed_while_following` is the "while following" column of the request's row in the
// request table (true for a name without a row): the one list of what is refused.
// Following: an engineer method (remote/share's list, byte for byte) is forward_to_driver's
// answer; a row not allowed is "notWhileFollowing". Not following: remote_message and
// remote_screen are "not connected to a driver". Everything else: not handled.
RemoteAnswer route_while_following(RemoteLink& link, std::string_view method,
                                   bool allowed_while_following, const json::Value& params);

// Sends the request to the followed driver and answers pending; the call's task on the link's
// runtime ends the slot with the driver's answer, "connection lost" or, after 60 s, "the
// driver's app did not answer". At once: "not connected" when the mode is no longer
// following (a disconnect under way), "the driver is not reachable right now" while no
// connection is live or its queue has closed. Every attempt takes an id of the link's
// counter, sent or not.
RemoteAnswer forward_to_driver(RemoteLink& link, std::string_view method,
                               const json::Value& params);

// The request to the driver as it is framed: {"id":ID,"method":M,"params":P}, compact, keys
// in byte order.
std::string engineer_request_text(std::uint64_t id, std::string_view method,
                                  const json::Value& params);

}  // namespace varnell_core::remote::entry
