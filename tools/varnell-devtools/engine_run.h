#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/loop/engine_environment.h"
#include "engine_script.h"

// The meeting point of `varnell-devtools engine`'s two threads and its clock. The engine
// thread meets the script at every wait for time: a step whose trigger holds is handed to the
// script's thread, and the engine waits (real time) until that thread has acted; the host's
// notices count kinds for "after" triggers; the end (laps, max-ms, quit) is asked for here
// and the engine then waits for its Shutdown. Every member is under the one mutex.
namespace varnell_devtools {

class EngineRun {
 public:
  using Clock = varnell_core::engine::loop::EngineClock;
  using TimePoint = Clock::time_point;

  EngineRun(TimePoint start, std::uint64_t max_ms) : start_(start), max_ms_(max_ms) {}

  TimePoint start() const { return start_; }
  TimePoint max_time() const { return start_ + std::chrono::milliseconds(max_ms_); }

  // Script thread: the next step waits for its trigger; the run has no more steps.
  void post_step(const EngineScriptStep& step);
  void script_done();
  // Script thread: waits until the engine hands the posted step over (true) or the run ends
  // (false).
  bool wait_for_turn();
  // Script thread: the step has acted; the engine goes on.
  void step_done();

  // Engine thread, at a wait, with the engine clock's `now`: hands a step whose trigger holds
  // to the script and waits until it has acted; true when it did.
  bool run_ready_step(TimePoint now);
  // The engine time the posted step is due, if it waits for a time.
  std::optional<TimePoint> next_due() const;
  // A virtual clock moves on only when the script waits for nothing but time or a notice.
  bool script_between_steps() const;
  // Waits (real) until the script thread posts or finishes.
  void wait_for_script();

  // Engine thread: one more notice of `kind`.
  void count_notice(const std::string& kind);

  // Either thread: the run ends for `reason` (the first reason counts).
  void end(std::string reason);
  bool ended() const;
  std::string end_reason() const;
  // Main thread: waits until the run ends.
  void wait_for_end();

 private:
  bool triggered(TimePoint now) const;

  const TimePoint start_;
  const std::uint64_t max_ms_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<EngineScriptStep> posted_;
  bool handed_ = false;  // the posted step is the script's now
  bool script_finished_ = false;
  std::map<std::string, std::uint64_t> notices_;
  std::optional<std::string> end_reason_;
};

// The engine's clock for the tool. Virtual: time starts at the real start and jumps, when
// the engine waits, to the wait's end or the next thing due; real: the system's clock. The
// wall clock is the real start's plus the engine clock.
class ToolClock final : public varnell_core::engine::loop::EngineClock {
 public:
  ToolClock(bool virtual_time, EngineRun& run, time_point start, std::int64_t start_unix_ms)
      : virtual_(virtual_time), run_(run), now_(start), start_unix_ms_(start_unix_ms) {}

  time_point now() override;
  void sleep_for(duration length) override;
  std::int64_t unix_ms() override;
  std::optional<varnell_core::engine::Command> receive_until(
      varnell_core::engine::loop::CommandReceiver& commands, time_point deadline) override;

  // The script's hold: virtual time moves on by `length` at once.
  void advance(duration length);

 private:
  const bool virtual_;
  EngineRun& run_;
  mutable std::mutex mutex_;  // now_ is also read by the script's thread
  time_point now_;
  const std::int64_t start_unix_ms_;
};

}  // namespace varnell_devtools
