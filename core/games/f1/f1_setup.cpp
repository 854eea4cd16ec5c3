/*
 * Turns named setup values into a list of items and that list into JSON text, dropping values that
 * are not finite.
 */
#include "games/f1/f1_setup.h"

#include <cmath>
#include <exception>

#include "model/setup_item_json.h"

namespace varnell_core::games::f1 {

std::vector<model::SetupItem> build_setup_items(
    std::span<const std::pair<std::string_view, double>> values) {
  std::vector<model::SetupItem> items;
  items.reserve(values.size());
  for (const auto& [key, value] : values) {
    if (!std::isfinite(value)) continue;
    // Rounding hides float noise: 0.05 read as a float widens to about 0.0500000007 and comes back
    // as 0.05.
    items.push_back(model::SetupItem{std::string(key), std::round(value * 100) / 100});
  }
  return items;
}

std::string setup_items_json(const std::vector<model::SetupItem>& items) {
  try {
    return model::write_setup_item_list(items);
  } catch (const std::exception&) {  // only allocation can fail; the text channel stays empty
    return {};
  }
}

}  // namespace varnell_core::games::f1
