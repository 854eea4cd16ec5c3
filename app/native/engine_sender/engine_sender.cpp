/*
 * Passes commands to the engine's channel one at a time under a mutex, and drops them once a send
 * has thrown.
 */
#include "app/native/engine_sender/engine_sender.h"

#include <utility>

#include "base/poisoned_lock.h"

namespace varnell_app::native::engine_sender {

void EngineSender::send(varnell_core::engine::Command command) {
  std::lock_guard lock(mutex_);
  // Read under the lock, because another thread's send may set it.
  if (poisoned_) return;
  varnell_core::base::PoisonOnUnwind poison(poisoned_);
  (void)channel_.send(std::move(command));
}

void send_engine_command(EngineSender& sender, varnell_core::engine::Command command) {
  sender.send(std::move(command));
}

}  // namespace varnell_app::native::engine_sender
