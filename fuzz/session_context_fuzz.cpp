// Any bytes as a stored session context: the strict reader, and the writer's round trip of
// whatever reads (the written text must read back to the same context).
#include <cstdint>
#include <string_view>

#include "context/session_context.h"
#include "json/json.h"

namespace context = varnell_core::context;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = context::deserialize_session_context(text);
  if (!read) {
    (void)json::json_error_text(read.error());
    return 0;
  }
  const std::string written = context::serialize_session_context(*read);
  auto again = context::deserialize_session_context(written);
  if (!again || !(*again == *read)) __builtin_trap();
  return 0;
}
