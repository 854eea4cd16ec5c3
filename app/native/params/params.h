#pragma once

// The native methods' lenient reading of request params: a missing or mistyped field reads as
// empty text, false or absent, and never fails a request by itself. Params that are not an
// object read like an empty one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_fwd.h"

namespace varnell_app::native::params {

// The field's text when it is a JSON string; empty otherwise.
std::string param_str(const varnell_core::json::Value& params, std::string_view key);
// True only for the JSON value true.
bool param_flag(const varnell_core::json::Value& params, std::string_view key);
// A JSON number that is a non-negative integer (1.0 counts, 1.5 does not); absent otherwise.
std::optional<std::uint64_t> param_count(const varnell_core::json::Value& params,
                                         std::string_view key);

}  // namespace varnell_app::native::params
