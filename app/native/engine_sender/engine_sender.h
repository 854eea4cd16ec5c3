#pragma once

#include <mutex>

#include "engine/command/command.h"
#include "util/channel.h"

// The shell's handle on the engine's command channel.
namespace varnell_app::native::engine_sender {

// One sending end of the engine's command channel behind the mutex that guards it, shared by
// the request workers, the blocking pool and the shell's own threads.
class EngineSender {
 public:
  explicit EngineSender(varnell_core::util::ChannelSender<varnell_core::engine::Command> channel)
      : channel_(std::move(channel)) {}

  // See send_engine_command.
  void send(varnell_core::engine::Command command);

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // a send threw while holding the mutex: the sender stays closed
  varnell_core::util::ChannelSender<varnell_core::engine::Command> channel_;
};

// Sends one command to the engine under the sender's mutex. When the mutex is poisoned the
// command is dropped; a failed send (the engine has stopped) is ignored. Nothing is answered.
void send_engine_command(EngineSender& sender, varnell_core::engine::Command command);

}  // namespace varnell_app::native::engine_sender
