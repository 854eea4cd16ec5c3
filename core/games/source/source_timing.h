#pragma once

// The timing rules both kinds of source share: whole milliseconds of age, the one-second
// rate window and the connection state built from the last datagram or frame.

#include <chrono>
#include <cstdint>
#include <optional>

#include "games/source/game_source.h"
#include "model/engine_status.h"
#include "model/game_id.h"

namespace varnell_core::games::source {

inline std::uint64_t whole_ms_since(Instant then, Instant now) {
  if (now <= then) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count());
}

// Counts one datagram or frame; every second the count becomes the rate.
void note_rate(std::optional<Instant>& window_start, std::uint64_t& count, double& rate,
               Instant now);

// WAITING_FOR_GAME before the first datagram or frame, CONNECTED while the last one is at
// most 3,000 ms old, else CONNECTION_LOST; source live, the game set.
model::EngineStatus live_status(model::GameId game, std::optional<Instant> last, Instant now);

}  // namespace varnell_core::games::source
