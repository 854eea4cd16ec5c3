// A stored track pack file ("track-packs/gt7.json.gz"). Control byte bit 0 clear: the rest is
// the file as stored; set: the rest is the document's JSON, gzip-wrapped first (level from
// bits 1-4). The stream goes through the decoder with its 64 MiB cap, the same decoder with
// a small cap (64 B - 8 KiB from bits 5-7), and the real loader of a fresh data directory
// (read, merge into the built-in pack, loaded geometry).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_data_dir.h"
#include "fuzz_input.h"
#include "track/pack/track_pack_cache.h"

namespace pack = varnell_core::track::pack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stream = varnell_fuzz::stored_or_wrapped(data, size, varnell_fuzz::gzip_wrapped);
  if (!stream) return 0;
  const auto decoded = pack::decode_track_pack_gz(*stream);
  const std::size_t small_cap = std::size_t{64} << (data[0] >> 5);
  const auto capped = pack::detail::decode_track_pack_gz(*stream, small_cap);
  if (capped && (!decoded || !(*capped == *decoded))) __builtin_trap();

  const varnell_fuzz::FreshDataDir dir;
  dir.write(pack::track_pack_path(dir.path(), "gt7").lexically_relative(dir.path()),
            std::string_view(reinterpret_cast<const char*>(stream->data()), stream->size()));
  const auto stored = pack::read_stored_track_pack(pack::track_pack_path(dir.path(), "gt7"));
  if (static_cast<bool>(stored) != static_cast<bool>(decoded)) __builtin_trap();
  pack::clear_track_pack_cache();
  (void)pack::track_pack_summary("gt7", dir.path());
  pack::clear_track_pack_cache();
  return 0;
}
