// Any bytes as the tyre temperatures of a recorded game snapshot: four numbers or nulls, or
// an error; never a crash.
#include <cstdint>
#include <string_view>

#include "json/json.h"
#include "session/live/vec4_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = varnell_core::session::live::deserialize_vec4(text);
  if (!read) (void)varnell_core::json::json_error_text(read.error());
  return 0;
}
