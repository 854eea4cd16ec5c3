#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/loop/engine_environment.h"
#include "support/manual_clock.h"

namespace varnell_test {

// The engine's clock over a ManualClock (which fakes may share): the command wait takes
// what is queued and otherwise moves the clock to its deadline at once, noting each wait.
class ManualEngineClock final : public varnell_core::engine::loop::EngineClock {
 public:
  explicit ManualEngineClock(ManualClock& clock) : clock_(clock) {}

  time_point now() override { return clock_.now(); }
  void sleep_for(duration length) override { clock_.sleep_for(length); }
  std::int64_t unix_ms() override {
    return 1'700'000'000'000 +
           std::chrono::duration_cast<std::chrono::milliseconds>(clock_.elapsed()).count();
  }
  std::optional<varnell_core::engine::Command> receive_until(
      varnell_core::engine::loop::CommandReceiver& commands, time_point deadline) override {
    if (auto command = commands.receive_until({})) return command;
    const auto wait = deadline > clock_.now() ? deadline - clock_.now() : duration{};
    waits_.push_back(wait);
    clock_.advance(wait);
    return std::nullopt;
  }

  // The waits that passed without a command, in order.
  const std::vector<duration>& waits() const { return waits_; }

 private:
  ManualClock& clock_;
  std::vector<duration> waits_;
};

}  // namespace varnell_test
