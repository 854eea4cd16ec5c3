#pragma once

// The playout buffer of one speaker: packets kept in sequence order (the 16-bit sequence
// wraps), played once `playout` of them have gathered, with room for a burst of `spike` more;
// past that the oldest goes. A packet older than the one due next, or a repeat, is dropped. A
// gap is played as one lost packet per turn (the decoder conceals it); a gap wider than the
// buffer skips to what is there. Owned by the receiver of its call; no lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace varnell_discord::voice::receive {

struct LostPacket {};
using PlayoutSlot = std::variant<std::vector<std::uint8_t>, LostPacket>;

class JitterBuffer {
 public:
  JitterBuffer(std::size_t playout, std::size_t spike)
      : playout_(playout), capacity_(playout + spike) {}

  void push(std::uint16_t sequence, std::vector<std::uint8_t> opus);
  // The next turn's packet (or its loss); none while gathering or once drained, which
  // starts the gathering again.
  std::optional<PlayoutSlot> pop();

  std::size_t size() const { return packets_.size(); }
  bool playing() const { return playing_; }

 private:
  struct Entry {
    std::uint16_t sequence;
    std::vector<std::uint8_t> opus;
  };
  std::size_t playout_;
  std::size_t capacity_;
  std::vector<Entry> packets_;  // in sequence order
  bool playing_ = false;
  std::uint16_t next_ = 0;  // due next while playing
};

}  // namespace varnell_discord::voice::receive
