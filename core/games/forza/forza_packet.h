#pragma once

// Forza Motorsport and Forza Horizon data out (UDP, default port 5300) into game frames.
// One parser reads both games and tells the layouts apart by the datagram length: the
// 232-byte sled, the 311-byte Motorsport dash, the 331-byte current Motorsport dash (tyre
// wear and a track ordinal) and the 324-byte Horizon dash. Engine thread; the lap state is
// the caller's, one per source.

#include <cstdint>
#include <optional>
#include <span>

#include "games/game_frame.h"

namespace varnell_core::games::forza {

inline constexpr std::size_t kForzaSledSize = 232;
inline constexpr std::size_t kForzaDashSize = 311;
inline constexpr std::size_t kForzaHorizonSize = 324;
inline constexpr std::size_t kForzaTrackDashSize = 331;

// Forza Horizon does not count the final lap of a race: its lap clock just stops. This
// state notices the clock standing still while the car drives and reports the one more
// lap until the lap number changes, the clock goes back or the car is in free roam. Only
// 324-byte datagrams change it. Timestamps are the packet's (ms), clocks in s.
struct ForzaLapState {
  bool stall_running = false;
  double stall_start = 0;  // ms
  bool finish_pending = false;
  std::int32_t finish_lap = 0;       // lap count reported while the finish is pending
  double finish_time = 0;            // lap time reported while the finish is pending, ms
  double previous_clock = 0;         // lap clock of the previous datagram, s
  double lap_start = 0;              // when the current lap number was first seen, ms
  std::int32_t lap_number_seen = 0;  // lap number + 1 of the previous datagrams

  friend bool operator==(const ForzaLapState&, const ForzaLapState&) = default;
};

// One datagram of any length and content. No frame unless the length is one of the four
// layouts, race on is 0 or 1 and the engine maximum rpm is finite within [0, 30000).
std::optional<GameFrame> parse_forza_packet(ForzaLapState& state,
                                            std::span<const std::uint8_t> datagram);

}  // namespace varnell_core::games::forza
