#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "json/json_fwd.h"

// The lap list of an answer: the laps a report names, each by id, number and time.
namespace varnell_core::storage::db {

// Members keep their JSON keys.
struct LapRef {
  std::string lapId;
  std::int32_t number = 0;
  double timeMs = 0;  // ms; a non-finite time is written as null
};

// Adds `laps` to the object under construction: an array of {lapId, number, timeMs}
// objects in list order (an empty list writes an empty array). `out` becomes an object
// when it is null.
void lap_list_value(json::Value& out, std::span<const LapRef> laps);

}  // namespace varnell_core::storage::db
