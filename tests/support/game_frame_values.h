#pragma once

// Reading a game parser's frame in tests: a channel's value by id and a text channel.

#include <string>
#include <string_view>

#include "games/game_frame.h"
#include "normalized/channel_ids.h"

namespace varnell_test {

// The value of a catalogue channel id (NaN when absent).
inline double value(const varnell_core::games::GameFrame& frame, std::string_view id) {
  return frame.values[*varnell_core::normalized::find_channel(id)];
}

// The text of a text channel, or nullptr when the frame has none.
inline const std::string* meta(const varnell_core::games::GameFrame& frame, std::string_view id) {
  for (const auto& [key, text] : frame.meta)
    if (key == id) return &text;
  return nullptr;
}

}  // namespace varnell_test
