/*
 * Implements the clock interface on the standard library; the shared instance is built on the
 * first call, which C++ makes thread-safe.
 */
#include "platform/monotonic_clock.h"

#include <thread>

namespace varnell_core::platform {
namespace {

class SteadyClock final : public MonotonicClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(duration length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

MonotonicClock& steady_clock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace varnell_core::platform
