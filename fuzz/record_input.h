#pragma once

// The shared shape of the inputs of the record targets: byte 0 picks the reader, the rest is
// the record's text, also handed on as a parsed value (a text that does not parse becomes a
// JSON string, as the bridge hands such params on).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace varnell_fuzz {

struct RecordInput {
  std::uint8_t pick = 0;
  std::string_view text;  // a view into the input
  varnell_core::json::Value value;
};

// None for an empty input.
inline std::optional<RecordInput> record_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto parsed = varnell_core::json::parse(text);
  return RecordInput{
      data[0], text,
      parsed ? std::move(parsed).value() : varnell_core::json::Value(std::string(text))};
}

}  // namespace varnell_fuzz
