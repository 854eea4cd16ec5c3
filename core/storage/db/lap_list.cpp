/*
 * Builds the lap array apart from the answer and attaches it once complete; times pass through
 * json::number because non-finite ones must become null.
 */
#include "storage/db/lap_list.h"

#include "json/json.h"

namespace varnell_core::storage::db {

void lap_list_value(json::Value& out, std::span<const LapRef> laps) {
  json::Value list = json::Value::array();
  for (const LapRef& lap : laps) {
    json::Value item = json::Value::object();
    item["lapId"] = lap.lapId;
    item["number"] = lap.number;
    item["timeMs"] = json::number(lap.timeMs);
    list.push_back(std::move(item));
  }
  out["laps"] = std::move(list);
}

}  // namespace varnell_core::storage::db
