#pragma once

// The engine reaches the shell through this seam, so that the shell's state and the modules
// that read it link the engine's command vocabulary, not the engine thread: the program and
// `varnell-devtools shell` hold the engine's handle behind it (app/lib/engine/), tests a
// command channel whose receiving end they keep. Any thread; each call holds the
// implementation's one lock for the length of one send, take or stop.

#include "engine/command/command.h"

namespace varnell_app::lib::state {

class EngineSeam {
 public:
  virtual ~EngineSeam() = default;
  // Hands one command to the engine thread; false when the engine has ended or was taken.
  virtual bool send(varnell_core::engine::Command command) = 0;
  // Sends Shutdown and joins the engine thread while holding the lock, so that no other send
  // passes meanwhile; false when the engine was taken before. Later sends fail.
  virtual bool shutdown() = 0;
  // Takes the engine out of the shell, then sends Shutdown and joins its thread outside the
  // lock; later sends are dropped.
  virtual void take_and_shutdown() = 0;
};

}  // namespace varnell_app::lib::state
