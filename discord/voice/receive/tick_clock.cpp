#include "discord/voice/receive/tick_clock.h"

#include <pthread.h>

#include "util/clock.h"

namespace varnell_discord::voice::receive {
namespace {

using Nanos = std::chrono::nanoseconds;
constexpr std::chrono::milliseconds kLateLimit{60};

}  // namespace

TickClock::TickClock(std::function<void()> tick)
    : tick_(std::move(tick)), thread_([this](std::stop_token stop) { run(stop); }) {}

TickClock::~TickClock() {
  thread_.request_stop();
  if (!thread_.joinable()) return;
  // Destroyed by its own tick (the last holder of what owns it let go there): the thread
  // cannot join itself; it ends on its own, touching nothing of this clock after the tick.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void TickClock::run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "varnell-listen");
  Nanos deadline = varnell_core::util::monotonic_now() + kTickPeriod;
  while (!stop.stop_requested()) {
    varnell_core::util::sleep_until_monotonic(deadline);
    if (stop.stop_requested()) break;
    tick_();
    if (stop.stop_requested()) break;  // the clock may be gone: nothing of it is used after
    deadline += kTickPeriod;
    const Nanos now = varnell_core::util::monotonic_now();
    if (now - deadline > kLateLimit) deadline = now;  // too late to keep the grid
  }
}

}  // namespace varnell_discord::voice::receive
