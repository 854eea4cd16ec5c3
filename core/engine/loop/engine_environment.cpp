/*
 * Backs the engine's clock interface with the system: the steady clock for instants, the thread's
 * own sleep, the wall clock for Unix time.
 */
#include "engine/loop/engine_environment.h"

#include <thread>

#include "util/clock.h"

namespace varnell_core::engine::loop {
namespace {

class SystemEngineClock final : public EngineClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(duration length) override { std::this_thread::sleep_for(length); }
  std::int64_t unix_ms() override { return util::now_unix_ms(); }
  std::optional<Command> receive_until(CommandReceiver& commands, time_point deadline) override {
    // The deadline is a steady_clock instant, like those now() returns.
    return commands.receive_until(deadline);
  }
};

}  // namespace

EngineClock& system_engine_clock() {
  // Built on the first call and shared by all later ones.
  static SystemEngineClock clock;
  return clock;
}

}  // namespace varnell_core::engine::loop
