#pragma once

// Polling for a state another thread reaches: tests of the bot, the fakes and the link wait
// on it instead of sleeping a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace varnell_test {

// Whether `done` holds within `limit`, asked every 5 ms and once more at the deadline.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace varnell_test
