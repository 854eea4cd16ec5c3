#pragma once

// How long a follow waits for its driver: the pauses between reconnect attempts, the number
// of failed attempts in a row that ends it and the limit of one call to the driver. The
// program uses `kFollowPolicy`; tests pass shorter waits.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnell_core::remote::follow {

struct FollowPolicy {
  // The pause before the first, second, … attempt of one outage; the last one repeats.
  std::vector<std::chrono::milliseconds> reconnect_waits;
  // Failed attempts in a row after which the follow gives up.
  std::uint32_t max_failed_attempts = 0;
  // How long a call waits for the driver's reply.
  std::chrono::milliseconds call_limit{0};
};

// The program's limit of one call to the driver.
inline constexpr std::chrono::milliseconds kCallLimit{60'000};

// 1, 2, 4, 8 and then 10 s; 30 failures (275 s of waiting); a call waits kCallLimit.
FollowPolicy follow_policy();

// Status errors of a follow that ended by itself (the app stays following until disconnected).
inline constexpr std::string_view kGaveUp = "gaveUp";
inline constexpr std::string_view kSharingStopped = "sharingStopped";
// The driver's reject reasons that end a follow at once; other failures are retried.
inline constexpr std::string_view kBadCode = "badCode";
inline constexpr std::string_view kVersion = "version";
// A call's failures of its own.
inline constexpr std::string_view kConnectionLost = "connection lost";
inline constexpr std::string_view kDriverDidNotAnswer = "the driver's app did not answer";

// Whether a failed connect attempt ends the follow at once.
bool ends_follow(std::string_view connect_error);

// The waits and failures of one outage. Owned by the engineer session's task.
class ReconnectBackoff {
 public:
  explicit ReconnectBackoff(const FollowPolicy& policy) : policy_(policy) {}

  // The pause before the next attempt; the following one is the next in the table.
  std::chrono::milliseconds next_wait();
  // Counts a failed attempt; true when it was the last one allowed.
  bool failed();
  // A served connection ended: the next outage starts again at the first wait. A reconnect
  // alone does not reset the counts, only the end of the connection it made.
  void connection_served() {
    next_ = 0;
    failed_ = 0;
  }
  std::uint32_t failed_attempts() const { return failed_; }

 private:
  const FollowPolicy& policy_;
  std::size_t next_ = 0;
  std::uint32_t failed_ = 0;
};

}  // namespace varnell_core::remote::follow
