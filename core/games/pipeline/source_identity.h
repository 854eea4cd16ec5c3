#pragma once

// The track and car identity of the current game source, and the session key it puts on
// every frame: a change of track or car within one game session makes the key differ, so
// the live session starts a new session. Held by the engine thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "games/game_frame.h"
#include "model/game_id.h"
#include "model/session_input.h"

namespace varnell_core::games::pipeline {

struct SourceIdentity {
  std::optional<std::string> track;  // the track text last seen
  std::optional<std::string> car;    // the car text last seen (AC, ACC, AC EVO, iRacing)
  std::uint32_t changes = 0;         // track or car changes since the session started
};

// The value of the first text channel named `id` (exact), trimmed of white space; none when
// missing or blank.
std::optional<std::string_view> text_channel_value(std::span<const TextChannel> channels,
                                                   std::string_view id);

// Follows the track ("session.trackId", else "session.trackName") and, for the games that
// name their cars, the car ("vehicle.carId", else "vehicle.carName"); a first text is no
// change. Rewrites `input.session_key` as the game's key + "#" + the change count and
// `input.track_hint` from the text channels (none without a track text).
void update_source_identity(SourceIdentity& identity, model::GameId game,
                            model::SessionInput& input, std::span<const TextChannel> channels);

}  // namespace varnell_core::games::pipeline
