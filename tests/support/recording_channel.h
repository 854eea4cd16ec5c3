#pragma once

// A window's event channel for tests: keeps every text it was sent, and fails once told the
// window is gone.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib/state/event_channel.h"

namespace varnell_test {

class RecordingChannel final : public varnell_app::lib::state::EventChannel {
 public:
  bool send(std::string_view text) noexcept override {
    if (gone.load()) return false;
    std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
    return true;
  }

  std::vector<std::string> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // How many texts start with `prefix` ({"t":"frame" …).
  std::size_t count_starting(std::string_view prefix) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const std::string& text : texts_) n += text.starts_with(prefix) ? 1 : 0;
    return n;
  }

  std::atomic<bool> gone{false};

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

}  // namespace varnell_test
