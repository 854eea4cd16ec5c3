#pragma once

// Helpers the AMS2 frame and standings share: the conversions of times and lap distances
// from the state, and the viewed participant.

#include <cstdint>
#include <optional>

#include "games/ams2/ams2_state.h"

namespace varnell_core::games::ams2 {

// round(seconds × 1000) when positive and finite, else none.
std::optional<double> positive_ms(const std::optional<double>& seconds);

// Distance along the lap ÷ track length, clamped to 0..1; none without a positive length.
std::optional<double> ams2_lap_fraction(const Ams2ParserState& s, const Ams2Participant& p);

// The participant at list position `viewed` (the telemetry packet's byte 12), or nullptr.
const Ams2Participant* ams2_viewed_participant(const Ams2ParserState& s, int viewed);

}  // namespace varnell_core::games::ams2
