/*
 * Each reader looks its field up through `field` and then checks the JSON type itself, so text is
 * not read as a number, nor a number as a flag.
 */
#include "app/native/params/params.h"

#include <cmath>

#include "json/json.h"

namespace varnell_app::native::params {

namespace json = varnell_core::json;

namespace {

// The pointer leads into `params` and lasts only as long as it does; null means the key is absent
// or `params` is no object.
const json::Value* field(const json::Value& params, std::string_view key) {
  if (!params.is_object() || !params.contains(key)) return nullptr;
  return &params.at(key);
}

}  // namespace

std::string param_str(const json::Value& params, std::string_view key) {
  const json::Value* value = field(params, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool param_flag(const json::Value& params, std::string_view key) {
  const json::Value* value = field(params, key);
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<std::uint64_t> param_count(const json::Value& params, std::string_view key) {
  const json::Value* value = field(params, key);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // A number may be held as signed although it is not negative: 7 is returned as 7, -1 reads as
  // absent.
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    return std::nullopt;
  }
  if (value->is_number_float()) {
    // The range test has to come before the cast, since converting a double outside the target
    // range is undefined. 3.0 gives 3, while 2.5 and -1.0 read as absent.
    const double d = value->get<double>();
    // Whole numbers below 2^64 only; NaN and infinities fail the comparisons.
    if (d >= 0 && d < 18446744073709551616.0 && std::floor(d) == d)
      return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

}  // namespace varnell_app::native::params
