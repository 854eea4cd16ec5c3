#pragma once

// What `varnell-devtools shell` adds for requests that build on an earlier answer: the preview
// store's clock that `{"advance_ms":N}` moves on, and the stand-ins of a request's params:
// "$token" for the last preview's token, "$sourceId" and "$generation" for the last
// `remote_sync_source` object, "$export" for the last `export_session` text.

#include <atomic>
#include <chrono>
#include <map>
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

// The texts of the last answers that later requests refer to. Any thread.
class LastAnswers {
 public:
  // Keeps the "token" of a `backup_preview` answer, the "id" and "generation" of a
  // `remote_sync_source` object, the text of an `export_session` answer.
  void remember(std::string_view method, const varnell_core::json::Value& answer);
  // `params` with every string that is exactly a kept stand-in's name (at any depth) replaced
  // by its text; a stand-in not answered yet stays as it is.
  varnell_core::json::Value substitute(varnell_core::json::Value params);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace varnell_devtools
