#pragma once

// The player's car setup as the list of `SetupItem`s the lap records carry, and its JSON
// text (the `car.setup` text channel).

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/records/lap_summary.h"

namespace varnell_core::games::f1 {

using model::SetupItem;

// The items of the finite values, in the given order, each rounded to two decimals
// (round(v × 100) / 100).
std::vector<SetupItem> build_setup_items(
    std::span<const std::pair<std::string_view, double>> values);

// The list as compact JSON ([{"key":…,"value":…},…]); empty when writing fails.
std::string setup_items_json(const std::vector<SetupItem>& items);

}  // namespace varnell_core::games::f1
