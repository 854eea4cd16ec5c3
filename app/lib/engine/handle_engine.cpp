/*
 * Puts one mutex around an optional engine handle; two of the shut-downs first move what they need
 * into a local, so the join runs with the mutex free.
 */
#include "app/lib/engine/handle_engine.h"

#include <utility>

namespace varnell_app::lib::engine {

namespace loop = varnell_core::engine::loop;

bool HandleEngine::send(varnell_core::engine::Command command) {
  std::lock_guard lock(mutex_);
  return handle_ && handle_->commands.send(std::move(command));
}

bool HandleEngine::shutdown() {
  std::lock_guard lock(mutex_);
  if (!handle_) return false;
  loop::shutdown_engine(*handle_);
  return true;
}

void HandleEngine::take_and_shutdown() {
  std::optional<loop::EngineHandle> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(handle_);
  }
  if (taken) loop::shutdown_engine(*taken);
}

void HandleEngine::join_keeping_sender() {
  loop::EngineHandle joining;
  {
    std::lock_guard lock(mutex_);
    if (!handle_ || !handle_->thread) return;
    joining.commands = handle_->commands.clone();
    // Leaves nullopt behind, so a second call returns early and only one caller joins the thread.
    joining.thread = std::exchange(handle_->thread, std::nullopt);
  }
  loop::shutdown_engine(joining);
}

}  // namespace varnell_app::lib::engine
