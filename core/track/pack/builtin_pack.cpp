/*
 * Turns the embedded gzip stream into a pack for one game id; a decoding error ends here as a log
 * line, so callers see only presence or absence.
 */
#include "track/pack/builtin_pack.h"

#include <string>

#include "log/log.h"

namespace varnell_core::track::pack {

std::optional<TrackPack> builtin_track_pack(std::string_view game) {
  if (game != "gt7") return std::nullopt;
  auto pack = decode_track_pack_gz(builtin_gt7_pack_stream());
  if (!pack) {
    log::warn("varnell_core::track::pack", "built-in track pack: " + pack.error());
    return std::nullopt;
  }
  return std::move(pack).value();
}

}  // namespace varnell_core::track::pack
