#pragma once

// The engine's end of the session writer's channel: the three messages the engine's
// commands send it and the close at the engine's end. The engine holds none without a data
// directory (then the writer counts as closed); the session writer's thread provides one.

#include <optional>

#include "engine/command/command.h"

namespace varnell_core::engine::loop {

class SessionWriterLink {
 public:
  virtual ~SessionWriterLink() = default;
  // Each queues its message without waiting; false (the message dropped) when the writer has
  // ended.
  virtual bool retry() = 0;     // try the journal again
  virtual bool snapshot() = 0;  // send the stored persistence notice again
  // A barrier that answers on `reply` once everything queued before it is written; the
  // reply comes back when the writer has ended.
  virtual std::optional<command::CommandReply> barrier(command::CommandReply reply) = 0;
  // Closes the channel and waits for the writer to write what is queued and end.
  virtual void close_and_join() = 0;
};

}  // namespace varnell_core::engine::loop
