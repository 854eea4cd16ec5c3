/*
 * Supplies the program's follow limits and steps through them during an outage. The waits and the
 * failure count advance separately, next_wait before an attempt and failed after one that did not
 * succeed.
 */
#include "remote/follow/follow_policy.h"

#include <algorithm>

namespace varnell_core::remote::follow {

using std::chrono::seconds;

FollowPolicy follow_policy() {
  return FollowPolicy{
      .reconnect_waits = {seconds(1), seconds(2), seconds(4), seconds(8), seconds(10)},
      .max_failed_attempts = 30,
      .call_limit = kCallLimit,
  };
}

bool ends_follow(std::string_view connect_error) {
  return connect_error == kBadCode || connect_error == kVersion;
}

std::chrono::milliseconds ReconnectBackoff::next_wait() {
  const auto& waits = policy_.reconnect_waits;
  // Also keeps size() - 1 below from wrapping around on an empty table.
  if (waits.empty()) return std::chrono::milliseconds(0);
  // With five waits next_ climbs from 0 to 5 and stays there, while the index stops at 4, the 10 s
  // entry.
  const std::size_t at = std::min(next_, waits.size() - 1);
  if (next_ < waits.size()) ++next_;
  return waits[at];
}

bool ReconnectBackoff::failed() {
  ++failed_;
  return failed_ >= policy_.max_failed_attempts;
}

}  // namespace varnell_core::remote::follow
