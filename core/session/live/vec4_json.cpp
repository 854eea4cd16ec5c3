/*
 * Reads a JSON array of exactly four numbers into floats, turning null into NaN; the text version
 * runs the same reader through the kit.
 */
#include "session/live/vec4_json.h"

#include <limits>

#include "json/reader_helpers.h"

namespace varnell_core::session::live {

std::array<float, 4> read_vec4(const json::Node& node) {
  constexpr std::string_view kExpected = "an array of length 4";
  if (!node.is_array()) json::fail_type(node, kExpected);
  // Checked before the short case so the error points at the fifth element, while a short array is
  // reported at the array itself.
  if (node.items.size() > 4) json::fail_at(node.items[4], "trailing characters");
  if (node.items.size() < 4)
    json::fail_at(node, "invalid length " + std::to_string(node.items.size()) + ", expected " +
                            std::string(kExpected));
  std::array<float, 4> out{};
  for (std::size_t k = 0; k < 4; ++k)
    out[k] = node.items[k].is_null() ? std::numeric_limits<float>::quiet_NaN()
                                     : json::as_finite_f32(node.items[k]);
  return out;
}

Result<std::array<float, 4>, json::Error> deserialize_vec4(std::string_view text) {
  return json::read_text(text, read_vec4);
}

}  // namespace varnell_core::session::live
