#pragma once

// The setup list a game puts in its "car.setup" text channel. Any thread.

#include <optional>
#include <string_view>
#include <vector>

#include "model/setup_item.h"

namespace varnell_core::games::pipeline {

// The JSON array of setup items in `text` ({"key", "value"} objects or [key, value] pairs;
// only white space after it); none when it does not read or holds no item.
std::optional<std::vector<model::SetupItem>> parse_setup_items(std::string_view text);

}  // namespace varnell_core::games::pipeline
