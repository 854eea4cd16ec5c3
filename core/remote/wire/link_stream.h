#pragma once

// The two halves of a link stream as the wire reads and writes them. The QUIC layer gives
// one of each per engineer connection; tests, tools and the fuzz targets give the in-memory
// double of memory_stream.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace varnell_core::remote::wire {

// Why a stream half gives or takes no more bytes.
enum class StreamEnd : std::uint8_t {
  Finished,         // reading: the peer finished its sending side cleanly
  Reset,            // reading: the peer reset its sending side (`code` is its error code)
  Stopped,          // writing: the peer stopped reading (`code` is its error code)
  ConnectionLost,   // the connection ended, for whatever reason (its idle time-out among them)
  Closed,           // this side had closed the stream already
  ZeroRttRejected,  // the stream was opened as 0-RTT and the peer refused 0-RTT
};

struct StreamFault {
  StreamEnd end = StreamEnd::ConnectionLost;
  std::uint64_t code = 0;  // the peer's application error code, for Reset and Stopped
};

// The error text of a fault. `piece_read` is what had been read of the piece that was being
// read when the stream finished ("stream finished early (N bytes read)").
std::string stream_fault_text(const StreamFault& fault, std::size_t piece_read);

// The receiving half. One task reads it at a time. An implementation bounds its waits: a peer
// that goes silent ends the read as ConnectionLost when the connection times out.
class LinkReceiveStream {
 public:
  virtual ~LinkReceiveStream() = default;
  // At least one and at most `out.size()` bytes (`out` is never empty), or why none come.
  virtual Result<std::size_t, StreamFault> read_some(std::span<std::uint8_t> out) = 0;
};

// The sending half. One task writes it at a time.
class LinkSendStream {
 public:
  virtual ~LinkSendStream() = default;
  // How many of `bytes` (never empty) the stream took, at least one, or why it took none.
  virtual Result<std::size_t, StreamFault> write_some(std::span<const std::uint8_t> bytes) = 0;
  // Ends the sending side cleanly after what was written: the peer reads Finished once it
  // has read every byte. Later writes fail as Closed.
  virtual void finish() = 0;
};

}  // namespace varnell_core::remote::wire
