#pragma once

// `remote_connect`: the engineer's app starts to follow the driver whose engineer code was
// pasted. It ends an earlier follow, claims the link, binds a fresh endpoint, makes the first
// connection while the caller waits and then either switches the link to following and hands
// the connection to the engineer session, or puts the link back to off. Blocks the calling
// thread for the whole attempt: a request thread, never one of the link runtime's workers.

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "remote/driver_connect.h"
#include "remote/follow/follow_policy.h"
#include "remote/remote_link.h"

namespace varnell_core::remote::follow {

// The engineer's display name is cut to this many characters (Unicode scalar values).
inline constexpr std::size_t kEngineerNameChars = 40;

inline constexpr std::string_view kStopSharingFirst = "stop sharing your own session first";
inline constexpr std::string_view kBusy = "busy";
inline constexpr std::string_view kCancelled = "cancelled";

struct FollowOptions {
  FollowPolicy policy = follow_policy();
  ConnectLimits limits;
};

// The driver's name as its accept gave it (possibly empty), or the error text: the code's
// parse error (nothing else happens), "stop sharing your own session first", "busy",
// "cannot open the connection: …", connect_to_driver's text, "cancelled".
Result<std::string> remote_connect(const std::shared_ptr<RemoteLink>& link, std::string_view code,
                                   std::string_view name, const FollowOptions& options = {});

}  // namespace varnell_core::remote::follow
