#pragma once

// The engine's end of the session writer's channel: what the engine sends it and the close
// at the engine's end. The engine holds none without a data directory (then the writer
// counts as closed); `spawn_session_writer` makes the one backed by the writer thread, tests
// their own.

#include <optional>

#include "engine/command/command.h"
#include "engine/writer/storage_msg.h"

namespace varnell_core::engine::writer {

class SessionWriterLink {
 public:
  virtual ~SessionWriterLink() = default;
  // Queues the message without waiting; false (the message dropped) when the writer has
  // ended.
  virtual bool send(StorageMsg message) = 0;
  virtual bool retry() { return send(Retry{}); }        // try the queue again
  virtual bool snapshot() { return send(Snapshot{}); }  // the stored failure notice again
  // A barrier that answers on `reply` once everything queued before it is written; the
  // reply comes back when the writer has ended.
  virtual std::optional<command::CommandReply> barrier(command::CommandReply reply) = 0;
  // Closes the channel and waits for the writer to write what is queued and end.
  virtual void close_and_join() = 0;
};

}  // namespace varnell_core::engine::writer
