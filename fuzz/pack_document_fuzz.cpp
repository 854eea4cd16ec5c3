// Any bytes as a track pack document's JSON: the reader, the writer's round trip (the text
// written must read back and write again to the same text), the merge into itself and the
// loaded geometry built from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "track/pack/pack_document.h"
#include "track/pack/pack_geometry.h"

namespace pack = varnell_core::track::pack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto document =
      pack::decode_track_pack(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  const std::string written = pack::encode_track_pack_json(*document);
  auto again = pack::decode_track_pack(written);
  if (!again || pack::encode_track_pack_json(*again) != written) __builtin_trap();
  (void)pack::merge_track_packs(*document, *document);
  (void)pack::build_pack_geometry(*document);
  return 0;
}
