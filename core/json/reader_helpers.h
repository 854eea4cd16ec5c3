#pragma once

// Reader helpers that several typed records share, on top of json.h's scalars.

#include "json/json.h"

namespace varnell_core::json {

// A number beyond the float range reads as infinity, which a writer can only write as null:
// "invalid value: floating point `1e39`, expected a finite f32", so that every record read
// writes back to one that reads.
float as_finite_f32(const Node& node);

// `read` as a reader of null or a value (through as_optional), for helpers that take a
// reader function.
template <class F>
constexpr auto optional_of(F read) {
  return [read](const Node& n) { return as_optional(n, read); };
}

}  // namespace varnell_core::json
