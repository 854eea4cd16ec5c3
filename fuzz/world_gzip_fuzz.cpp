// A stored world-tracks file ("track-packs/world.json.gz"). Control byte bit 0 clear: the
// rest is the file as stored; set: the rest is the document's JSON, gzip-wrapped first
// (level from bits 1-4). The stream goes through the decoder with its 64 MiB caps and the
// real loader of a fresh data directory (stored circuits first, then the built-in ones).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_data_dir.h"
#include "fuzz_input.h"
#include "track/world/world_store.h"

namespace world = varnell_core::track::world;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stream = varnell_fuzz::stored_or_wrapped(data, size, varnell_fuzz::gzip_wrapped);
  if (!stream) return 0;
  const auto decoded = world::decode_world_pack_gz(*stream);

  const varnell_fuzz::FreshDataDir dir;
  dir.write(world::world_pack_path(dir.path()).lexically_relative(dir.path()),
            std::string_view(reinterpret_cast<const char*>(stream->data()), stream->size()));
  world::clear_world_cache();
  const auto set = world::load_world_pack(dir.path());
  const bool used = decoded && world::supported_world_pack(*decoded);
  if (used && (!set || set->built != decoded->built)) __builtin_trap();
  world::clear_world_cache();
  return 0;
}
