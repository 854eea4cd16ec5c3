#pragma once

// The one way out of the engine: every frame, session snapshot, text channel map, status,
// notice, track list, standings list and engineer call goes to one of the eight operations of
// the `EngineHost` the shell hands to `spawn_engine`.

#include <memory>
#include <vector>

#include "engine/events/engine_event.h"

namespace varnell_core::engine::host {

// The shell's implementation, shared by the engine thread (every operation, synchronously,
// inside the step or command that produced it) and the session-writer thread (`notice` at
// any time): an implementation accepts `notice` concurrently with any operation. Every
// argument is lent for the call: what is kept beyond it is copied. No operation returns a
// value or can refuse; none may block for long or wait for the engine (a call that needs
// the engine sends a command instead).
class EngineHost {
 public:
  virtual ~EngineHost() = default;

  virtual void frame(const normalized::Frame& frame) = 0;
  virtual void session(const session::records::SessionSnapshot& snapshot) = 0;
  virtual void meta(const events::MetaChannels& channels) = 0;
  virtual void status(const model::EngineStatus& status) = 0;
  virtual void notice(const events::Notice& notice) = 0;
  virtual void tracks(const std::vector<events::TrackListEntry>& tracks) = 0;
  virtual void standings(const std::vector<model::CarStanding>& cars) = 0;
  virtual void engineer(const model::EngineerCall& call) = 0;
};

using SharedHost = std::shared_ptr<EngineHost>;

}  // namespace varnell_core::engine::host
