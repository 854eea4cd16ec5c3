/*
 * Alternates two threads over one posted step and one flag, so that a script step acts only while
 * the engine stands still in a wait. The script's side goes post_step, wait_for_turn, step_done
 * for each step, then script_done. The engine's side is ToolClock::receive_until, which polls
 * commands, offers the step through run_ready_step, and otherwise moves or waits for time. Once an
 * end reason is set, the waits here let go and the engine blocks for its last command.
 */
#include "engine_run.h"

#include <thread>

namespace varnell_devtools {

void EngineRun::post_step(const EngineScriptStep& step) {
  std::lock_guard lock(mutex_);
  posted_ = step;
  handed_ = false;
  changed_.notify_all();
}

void EngineRun::script_done() {
  std::lock_guard lock(mutex_);
  script_finished_ = true;
  changed_.notify_all();
}

bool EngineRun::wait_for_turn() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return handed_ || end_reason_; });
  // A step handed over just as the run ends still counts as the script's turn.
  return handed_;
}

void EngineRun::step_done() {
  std::lock_guard lock(mutex_);
  posted_.reset();
  handed_ = false;
  changed_.notify_all();
}

// The caller holds mutex_. Notice counts run from the start of the run, so a step after the 2nd
// lapCompleted, posted when 3 have been seen, is ready at once. A step with neither trigger is
// ready immediately.
bool EngineRun::triggered(TimePoint now) const {
  if (!posted_ || handed_) return false;
  if (posted_->at_ms) return now >= start_ + std::chrono::milliseconds(*posted_->at_ms);
  if (posted_->after) {
    const auto seen = notices_.find(*posted_->after);
    return seen != notices_.end() && seen->second >= posted_->count;
  }
  return true;
}

bool EngineRun::run_ready_step(TimePoint now) {
  std::unique_lock lock(mutex_);
  if (end_reason_ || !triggered(now)) return false;
  handed_ = true;
  changed_.notify_all();
  // An end also releases the engine, since a quit step ends the run before step_done.
  changed_.wait(lock, [&] { return !handed_ || end_reason_; });
  return true;
}

std::optional<EngineRun::TimePoint> EngineRun::next_due() const {
  std::lock_guard lock(mutex_);
  if (!posted_ || handed_ || !posted_->at_ms) return std::nullopt;
  return start_ + std::chrono::milliseconds(*posted_->at_ms);
}

bool EngineRun::script_between_steps() const {
  std::lock_guard lock(mutex_);
  return script_finished_ || (posted_ && !handed_);
}

void EngineRun::wait_for_script() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return script_finished_ || (posted_ && !handed_) || end_reason_; });
}

void EngineRun::count_notice(const std::string& kind) {
  std::lock_guard lock(mutex_);
  ++notices_[kind];
}

void EngineRun::end(std::string reason) {
  std::lock_guard lock(mutex_);
  // Later reasons are dropped: "laps" followed by "max-ms" stays "laps".
  if (!end_reason_) end_reason_ = std::move(reason);
  changed_.notify_all();
}

bool EngineRun::ended() const {
  std::lock_guard lock(mutex_);
  return end_reason_.has_value();
}

std::string EngineRun::end_reason() const {
  std::lock_guard lock(mutex_);
  return end_reason_.value_or("");
}

void EngineRun::wait_for_end() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return end_reason_.has_value(); });
}

ToolClock::time_point ToolClock::now() {
  if (!virtual_) return std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  return now_;
}

void ToolClock::advance(duration length) {
  std::lock_guard lock(mutex_);
  now_ += length;
}

void ToolClock::sleep_for(duration length) {
  if (virtual_)
    advance(length);
  else
    std::this_thread::sleep_for(length);
}

std::int64_t ToolClock::unix_ms() {
  return start_unix_ms_ +
         std::chrono::duration_cast<std::chrono::milliseconds>(now() - run_.start()).count();
}

std::optional<varnell_core::engine::Command> ToolClock::receive_until(
    varnell_core::engine::loop::CommandReceiver& commands, time_point deadline) {
  for (;;) {
    // An empty deadline is long past, so this only polls; queued commands go before steps and the
    // end.
    if (auto command = commands.receive_until({})) return command;
    if (commands.senders_gone()) return std::nullopt;
    if (run_.run_ready_step(now())) continue;     // the step may have sent a command
    if (run_.ended()) return commands.receive();  // the end is asked for: Shutdown comes
    if (now() >= run_.max_time()) {
      run_.end("max-ms");
      continue;
    }
    time_point target = std::min(deadline, run_.max_time());
    if (const auto due = run_.next_due()) target = std::min(target, *due);
    if (virtual_) {
      // Time moves only while the script waits for it: a step in the script's hands (or one
      // it has yet to post) may still send something due now.
      if (!run_.script_between_steps()) {
        run_.wait_for_script();
        continue;
      }
      // With now at 200 ms, the deadline at 1000 and a step due at 450, time jumps 250 ms and the
      // next pass hands over the step. A hold may have passed the target already; time never goes
      // back.
      if (target > now()) advance(target - now());
      if (now() >= deadline) return std::nullopt;
      continue;
    }
    if (auto command =
            commands.receive_until(std::min(target, now() + std::chrono::milliseconds(5))))
      return command;  // real: a short slice, so that a notice's step runs promptly
    if (now() >= deadline) return std::nullopt;
  }
}

}  // namespace varnell_devtools
