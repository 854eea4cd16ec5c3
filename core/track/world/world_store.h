#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "track/world/world_document.h"

// The current set of world circuits: the built-in ones (decoded once per process) and the
// stored "track-packs/world.json.gz" of a data directory, with the process-wide cache of one
// slot and the refresh that replaces the stored document. Any thread: the slot has one
// readers-writer lock, held only to look at or replace the slot, never while a file is read
// or decoded. A loaded set is immutable and shared; a holder keeps it alive after a clear.
namespace varnell_core::track::world {

// "<data dir>/track-packs/world.json.gz".
std::filesystem::path world_pack_path(const std::filesystem::path& data_dir);

// The circuits of the document compiled into the program, decoded on first use (concurrent
// first users wait); empty when that document cannot be read. Lives as long as the process.
const std::vector<WorldTrack>& builtin_world_tracks();

// The set of a data directory, from the cache or loaded on a miss: the stored document's
// circuits first (when it reads and has the supported format and version; anything else
// about it is passed over without a word), then each built-in circuit whose id the stored
// document does not hold. Format, version and built are the stored document's; without one
// they are "orvane-world-tracks", 1 and the empty text. None when neither gives a circuit
// list (no usable file and an empty built-in list).
std::shared_ptr<const WorldPack> load_world_pack(const std::filesystem::path& data_dir);

// Empties the slot; the next load reads the file again. Called after a refresh and when a
// data operation of the shell ends.
void clear_world_cache();

// Builds the circuits of the (key, CSV text) pairs in the order given, writes them as the
// stored document (through "world.json.gz.tmp" and a rename) and empties the cache; the
// number of circuits written, under the data directory's lock (util/data_dir_lock.h). A
// stored document that exists but does not read (or has another format) is first moved
// aside as "world.json.gz.unreadable-<unix ms>" with a warning. Errors: "no circuit could
// be read" (nothing written), "document is too large", the lock's timeout text, or the
// operating system's text of the failing folder creation, move, write or rename (the
// previous document and the cache stay as they were).
Result<std::size_t> refresh_world_tracks(const std::filesystem::path& data_dir,
                                         std::span<const std::pair<std::string, std::string>> files,
                                         std::string_view built);

}  // namespace varnell_core::track::world
