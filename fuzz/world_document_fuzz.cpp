// Any bytes as a world-tracks document's JSON (object or array form): the reader and the
// writer's round trip (the text written must read back and write again to the same text).
#include <cstdint>
#include <string>
#include <string_view>

#include "track/world/world_document.h"

namespace world = varnell_core::track::world;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto document =
      world::decode_world_pack(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  (void)world::supported_world_pack(*document);
  const std::string written = world::encode_world_pack_json(*document);
  auto again = world::decode_world_pack(written);
  if (!again || world::encode_world_pack_json(*again) != written) __builtin_trap();
  return 0;
}
