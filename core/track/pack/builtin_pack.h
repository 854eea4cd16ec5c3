#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "track/pack/pack_document.h"

namespace varnell_core::track::pack {

// The pack built into the program: for "gt7" the embedded document, decoded anew on every
// call (the cache calls it once per miss); none for every other game, and none with a
// warning "built-in track pack: <error>" when the embedded stream does not decode.
std::optional<TrackPack> builtin_track_pack(std::string_view game);

// The embedded GT7 gzip stream (generated/builtin_gt7_pack.cpp, written by
// scripts/gen_builtin_track_pack.py).
std::span<const std::uint8_t> builtin_gt7_pack_stream();

}  // namespace varnell_core::track::pack
