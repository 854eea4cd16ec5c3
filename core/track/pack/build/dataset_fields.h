#pragma once

#include <string>
#include <string_view>

#include "json/json.h"

// Lenient readers of the public dataset's documents: a member of another JSON type than
// expected counts as absent, and nothing here fails.
namespace varnell_core::track::pack::build {

// The dataset's track ids become "gt7:<id>".
inline constexpr std::string_view kIdPrefix = "gt7:";

// The member, or nullptr when absent or `object` is no object.
inline const json::Value* member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A text member; the empty text when absent or of another type.
inline std::string text_of(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

// An array member, or nullptr.
inline const json::Value::array_t* array_of(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  return v != nullptr && v->is_array() ? &v->get_ref<const json::Value::array_t&>() : nullptr;
}

}  // namespace varnell_core::track::pack::build
