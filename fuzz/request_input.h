#pragma once

// The shared shape of the inputs of the request targets: byte 0 picks the method, byte 1
// which stored value is rewritten, then the params as JSON text (a text that does not parse
// is passed as a JSON string), a NUL byte and the stored value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/json.h"

namespace varnell_fuzz {

struct RequestInput {
  std::uint8_t method = 0;
  std::uint8_t rewrite = 0;
  varnell_core::json::Value params;
  std::string_view stored;  // a view into the input
};

// None for an input of fewer than two bytes.
inline std::optional<RequestInput> request_input(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return std::nullopt;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t nul = rest.find('\0');
  const std::string_view params_text = rest.substr(0, nul);
  auto parsed = varnell_core::json::parse(params_text);
  return RequestInput{
      data[0], data[1],
      parsed ? std::move(parsed).value() : varnell_core::json::Value(std::string(params_text)),
      nul == std::string_view::npos ? std::string_view("") : rest.substr(nul + 1)};
}

}  // namespace varnell_fuzz
