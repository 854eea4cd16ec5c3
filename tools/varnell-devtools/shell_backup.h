#pragma once

// What `varnell-devtools shell` adds for the backup requests: the preview store's clock that
// `{"advance_ms":N}` moves on, and the last preview's token that stands in for "$token" in a
// request's params.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "json/json.h"
#include "platform/monotonic_clock.h"

namespace varnell_devtools {

// The steady clock plus whatever the script advanced it by. Any thread.
class AdvancedClock final : public varnell_core::platform::MonotonicClock {
 public:
  time_point now() override {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(advanced_ms_.load());
  }
  void sleep_for(duration length) override;
  void advance(std::uint64_t ms) { advanced_ms_ += static_cast<std::int64_t>(ms); }

 private:
  std::atomic<std::int64_t> advanced_ms_{0};
};

// The token of the last preview answered. Any thread.
class LastToken {
 public:
  // Keeps the "token" of a `backup_preview` answer.
  void remember(std::string_view method, const varnell_core::json::Value& answer);
  // `params` with every string "$token" (at any depth) replaced by the last token, or left
  // as it is before any preview answered.
  varnell_core::json::Value substitute(varnell_core::json::Value params);

 private:
  std::mutex mutex_;
  std::string token_;
};

}  // namespace varnell_devtools
