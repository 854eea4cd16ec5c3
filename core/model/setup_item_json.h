#pragma once

// The JSON form of a car setup list, as lap records carry it under "setup". Pure functions;
// any thread.

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/setup_item.h"

namespace varnell_core::model {

// A setup list as a compact JSON array of {"key":...,"value":...} objects.
std::string write_setup_item_list(const std::vector<SetupItem>& items);
void write_setup_items(json::Writer& out, const std::vector<SetupItem>& items);
// The optional list: null gives none, an array gives the items (each `key` and `value`
// required, unknown keys skipped; a null `value` reads as NaN). Throws json::ReadError.
std::optional<std::vector<SetupItem>> read_setup_items(const json::Node& node);
// The same on a parsed value tree.
Result<std::optional<std::vector<SetupItem>>, json::Error> read_setup_items(
    const json::Value& value);

}  // namespace varnell_core::model
