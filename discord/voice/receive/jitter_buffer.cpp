/*
 * Reorders one speaker's packets and hands them out one per turn. `push` inserts by sequence
 * number, and `pop` moves `next_` forward by one each turn, whether the packet is there or lost.
 */
#include "discord/voice/receive/jitter_buffer.h"

#include <algorithm>
#include <utility>

namespace varnell_discord::voice::receive {
namespace {

// Sequence order across the wrap: a comes before b when b is less than half the range ahead.
int distance(std::uint16_t from, std::uint16_t to) {
  // From 65,534 to 1 the difference wraps to 3; from 5 to 3 it is 65,534, read as -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(to - from));
}

}  // namespace

void JitterBuffer::push(std::uint16_t sequence, std::vector<std::uint8_t> opus) {
  if (playing_ && distance(next_, sequence) < 0) return;  // late: its turn is over
  const auto at = std::find_if(packets_.begin(), packets_.end(),
                               [&](const Entry& e) { return distance(sequence, e.sequence) >= 0; });
  if (at != packets_.end() && at->sequence == sequence) return;  // a repeat
  packets_.insert(at, Entry{sequence, std::move(opus)});
  if (packets_.size() > capacity_) {
    packets_.erase(packets_.begin());
    // Moving `next_` along keeps the dropped packet from being played as a loss.
    if (playing_) next_ = packets_.front().sequence;
  }
}

std::optional<PlayoutSlot> JitterBuffer::pop() {
  if (!playing_) {
    // The second test matters when `playout_` is 0.
    if (packets_.size() < playout_ || packets_.empty()) return std::nullopt;
    playing_ = true;
    next_ = packets_.front().sequence;
  }
  if (packets_.empty()) {
    playing_ = false;
    return std::nullopt;
  }
  const int gap = distance(next_, packets_.front().sequence);
  // With a capacity of 10, a gap of 10 plays as ten losses, while a gap of 11 is skipped.
  if (gap > static_cast<int>(capacity_)) next_ = packets_.front().sequence;
  if (packets_.front().sequence != next_) {
    ++next_;
    return PlayoutSlot{LostPacket{}};
  }
  std::vector<std::uint8_t> opus = std::move(packets_.front().opus);
  packets_.erase(packets_.begin());
  ++next_;
  return PlayoutSlot{std::move(opus)};
}

}  // namespace varnell_discord::voice::receive
