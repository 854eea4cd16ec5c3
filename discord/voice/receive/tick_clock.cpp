#include "discord/voice/receive/tick_clock.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace varnell_discord::voice::receive {
namespace {

using Nanos = std::chrono::nanoseconds;
constexpr std::chrono::milliseconds kLateLimit{60};

Nanos monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + Nanos(now.tv_nsec);
}

// An absolute wait, so that one late wake-up does not push every later tick back.
void sleep_until(Nanos deadline) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
  at.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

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
  Nanos deadline = monotonic_now() + kTickPeriod;
  while (!stop.stop_requested()) {
    sleep_until(deadline);
    if (stop.stop_requested()) break;
    tick_();
    if (stop.stop_requested()) break;  // the clock may be gone: nothing of it is used after
    deadline += kTickPeriod;
    const Nanos now = monotonic_now();
    if (now - deadline > kLateLimit) deadline = now;  // too late to keep the grid
  }
}

}  // namespace varnell_discord::voice::receive
