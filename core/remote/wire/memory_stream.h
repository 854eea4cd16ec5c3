#pragma once

// The in-memory double of a link stream's two halves: fixed bytes to read, then an end of
// the caller's choice; a sink that keeps what it takes, then refuses, and notes its finish. Neither
// ever waits. Owned by one thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "remote/wire/link_stream.h"

namespace varnell_core::remote::wire {

inline constexpr std::size_t kWholeBuffer = std::numeric_limits<std::size_t>::max();

// Hands out `bytes` at most `chunk` at a time (partial reads), then reports `end` on every
// later read.
class MemoryReceiveStream final : public LinkReceiveStream {
 public:
  explicit MemoryReceiveStream(std::vector<std::uint8_t> bytes,
                               StreamFault end = {StreamEnd::Finished, 0},
                               std::size_t chunk = kWholeBuffer);
  Result<std::size_t, StreamFault> read_some(std::span<std::uint8_t> out) override;
  // Bytes handed out so far.
  std::size_t position() const { return position_; }

 private:
  std::vector<std::uint8_t> bytes_;
  StreamFault end_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

// Takes at most `chunk` bytes a call (partial writes) and `capacity` bytes in all, then
// reports `fault` on every later write; after finish(), every write fails as Closed.
class MemorySendStream final : public LinkSendStream {
 public:
  explicit MemorySendStream(std::size_t chunk = kWholeBuffer, std::size_t capacity = kWholeBuffer,
                            StreamFault fault = {StreamEnd::ConnectionLost, 0});
  Result<std::size_t, StreamFault> write_some(std::span<const std::uint8_t> bytes) override;
  void finish() override { finished_ = true; }
  const std::vector<std::uint8_t>& written() const { return written_; }
  bool finished() const { return finished_; }
  // write_some calls so far, refused ones included.
  std::size_t calls() const { return calls_; }

 private:
  std::size_t chunk_;
  std::size_t capacity_;
  StreamFault fault_;
  std::vector<std::uint8_t> written_;
  std::size_t calls_ = 0;
  bool finished_ = false;
};

}  // namespace varnell_core::remote::wire
