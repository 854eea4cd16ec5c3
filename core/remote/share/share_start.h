#pragma once

// The start of driver-side sharing: the mode claimed, the share endpoint bound, its accept
// loop started with the admission of engineers, the sharing state committed and announced.
// The stop is remote/remote_link.h's remote_share_stop.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "remote/share/engineer_admission.h"
#include "remote/share/request_relay.h"
#include "remote/share_endpoint.h"

namespace varnell_core::remote {
struct RemoteLink;
}  // namespace varnell_core::remote

namespace varnell_core::remote::share {

// The driver's display name is the first 40 characters of the name the request gave.
inline constexpr std::size_t kMaxDriverName = 40;

struct ShareServices {
  RelayServices relay;
  // The bind's wait for the network with relays on (the program's 6 s; tests shorten it).
  std::chrono::milliseconds online_wait = kOnlineWait;
  AdmissionLimits limits;
};

// While sharing: the code handed out already, nothing else done. While an attempt or a
// follow is in progress: "busy". From off: binds the share endpoint on the link's bind address
// (blocking the calling thread, which must be no worker of the link's runtime), starts
// taking engineers in, then sets sharing, emits the sharing status with no engineers, logs
// "sharing started" and gives the code. A stop meanwhile: "cancelled" (the new endpoint
// closed); a failed bind: its text. The mode goes back to off only while it is still this
// call's attempt (known by its cancel flag), and no status is emitted on a failure.
Result<std::string> remote_share_start(const std::shared_ptr<RemoteLink>& link,
                                       std::string_view name, ShareServices services = {});

}  // namespace varnell_core::remote::share
