/*
 * Stands in for a link stream with plain vectors. Reads walk a position through fixed bytes and
 * writes append to a growing vector, both cut to the chunk size so that callers meet partial
 * transfers. Ten bytes with a chunk of 4 are read as 4, 4 and 2, and then the chosen end is
 * reported.
 */
#include "remote/wire/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace varnell_core::remote::wire {

// A chunk of 0 is raised to 1, since a successful read of 0 bytes would break the stream's
// contract.
MemoryReceiveStream::MemoryReceiveStream(std::vector<std::uint8_t> bytes, StreamFault end,
                                         std::size_t chunk)
    : bytes_(std::move(bytes)), end_(end), chunk_(std::max<std::size_t>(chunk, 1)) {}

Result<std::size_t, StreamFault> MemoryReceiveStream::read_some(std::span<std::uint8_t> out) {
  const std::size_t left = bytes_.size() - position_;
  if (left == 0 || out.empty()) return fail(end_);
  const std::size_t n = std::min({left, out.size(), chunk_});
  std::memcpy(out.data(), bytes_.data() + position_, n);
  position_ += n;
  return n;
}

MemorySendStream::MemorySendStream(std::size_t chunk, std::size_t capacity, StreamFault fault)
    : chunk_(std::max<std::size_t>(chunk, 1)), capacity_(capacity), fault_(fault) {}

Result<std::size_t, StreamFault> MemorySendStream::write_some(std::span<const std::uint8_t> bytes) {
  ++calls_;
  if (finished_) return fail(StreamFault{StreamEnd::Closed, 0});
  // Cannot wrap: each write appends at most `room` bytes, so written_ never outgrows the capacity.
  const std::size_t room = capacity_ - written_.size();
  if (room == 0 || bytes.empty()) return fail(fault_);
  const std::size_t n = std::min({room, bytes.size(), chunk_});
  written_.insert(written_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

}  // namespace varnell_core::remote::wire
