#pragma once

// The `Sample` record: one game frame of a frame recording (sample type 0 of a ".gt7rec"
// file) as compact JSON, with the keys "game_time_ms", "values", "input", "meta" and
// "standings" in this order. Pure functions over their argument and the constant channel
// catalogue: any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "games/game_frame.h"

namespace varnell_core::recorder::frame {

// The record of a frame: "values" an [id, value] entry per finite channel value in catalogue
// order, "input" the game snapshot, "meta" a [key, text] entry per meta pair in the frame's
// order, "standings" the cars in their own JSON form or null. Numbers in their shortest text
// at the field's precision, whole numbers with ".0", non-finite ones null (or left out of
// "values"). The writer has no failure of its own; the error is there for the recorder,
// which treats one as a failed write.
Result<std::string> encode_recorded_frame(const games::GameFrame& frame);

// The frame of a record, or "invalid recording sample: " followed by the JSON reader's
// message and position (a missing "values", "input" or "meta", a repeated key, a value of
// the wrong form, anything but white space after the object). Unknown keys, "values" ids of
// no channel and meta keys outside the 258 channel ids and "car.setup", "vehicle.carId",
// "session.trackId", "tyres.temperatureSource" are dropped; an id given twice keeps the
// later number.
Result<games::GameFrame> decode_recorded_frame(std::string_view payload);
inline Result<games::GameFrame> decode_recorded_frame(std::span<const std::uint8_t> payload) {
  return decode_recorded_frame(
      std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
}

}  // namespace varnell_core::recorder::frame
