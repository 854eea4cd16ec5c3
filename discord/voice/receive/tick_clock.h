#pragma once

// The 20 ms receive clock of one voice connection, on a thread of its own named
// "varnell-listen": it calls `tick` on an absolute CLOCK_MONOTONIC grid for as long as it
// lives, whether anyone speaks or not. A tick more than 60 ms late starts a new grid at once
// rather than catching up in a burst.

#include <chrono>
#include <functional>
#include <thread>

namespace varnell_discord::voice::receive {

inline constexpr std::chrono::milliseconds kTickPeriod{20};

class TickClock {
 public:
  // Starts the thread; `tick` runs on it.
  explicit TickClock(std::function<void()> tick);
  ~TickClock();  // stops and joins the thread (lets it end on its own when run by its tick)
  TickClock(const TickClock&) = delete;
  TickClock& operator=(const TickClock&) = delete;

 private:
  void run(std::stop_token stop);

  std::function<void()> tick_;
  std::jthread thread_;
};

}  // namespace varnell_discord::voice::receive
