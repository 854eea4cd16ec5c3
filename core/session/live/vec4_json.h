#pragma once

#include <array>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::session::live {

// Four 32-bit floats written as an array of four numbers, null for an unknown one (NaN):
// the tyre_temp of a recorded game snapshot. Throws json::ReadError ("invalid length N,
// expected an array of length 4", "trailing characters" for a fifth element, the kit's
// invalid-type text, or its finite-f32 text for a number beyond the float range, which the
// writer could only write back as null).
std::array<float, 4> read_vec4(const json::Node& node);

// The same from a whole text (only white space may follow the array).
Result<std::array<float, 4>, json::Error> deserialize_vec4(std::string_view text);

}  // namespace varnell_core::session::live
