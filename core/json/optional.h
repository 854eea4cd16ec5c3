#pragma once

#include <optional>

#include "json/json.h"

// Optional members of answers built as value trees: null when unset.
namespace varnell_core::json {

// null when unset or not finite.
inline Value optional_number(const std::optional<double>& value) {
  return value ? number(*value) : Value(nullptr);
}

// Any type a Value takes (texts, integers, booleans); null when unset.
template <class T>
Value optional_value(const std::optional<T>& value) {
  return value ? Value(*value) : Value(nullptr);
}

}  // namespace varnell_core::json
