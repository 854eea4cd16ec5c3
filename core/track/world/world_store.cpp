/*
 * Supplies the set of world circuits for a data directory and replaces its stored document on a
 * refresh. load_world_pack answers from a one-entry cache or has build_set merge the stored file
 * with the circuits compiled into the program. refresh_world_tracks converts the given CSV texts,
 * writes the file under the directory lock and then empties the cache. Sets are immutable once
 * shared, so a holder can go on reading one after the cache has dropped it.
 */
#include "track/world/world_store.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_set>

#include "codec/gzip.h"
#include "log/log.h"
#include "track/world/builtin_world.h"
#include "track/world/world_circuits.h"
#include "util/atomic_file.h"
#include "util/data_dir_lock.h"

namespace varnell_core::track::world {
namespace {

constexpr std::string_view kLogTarget = "varnell_core::track::world";

struct Slot {
  // Compared as path text: two spellings of one directory count as different and cause a rebuild.
  std::filesystem::path data_dir;
  std::shared_ptr<const WorldPack> set;  // null: that directory has no set
};

// `lock` guards `slot` alone and is not held while a set is built. There is a single slot, so
// loading a second directory pushes out the first.
struct Cache {
  std::shared_mutex lock;
  std::optional<Slot> slot;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

// The stored document, or none for a missing, over-large, unreadable, broken or foreign file.
std::optional<WorldPack> read_stored(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxWorldDocumentBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken gives a short read and counts as unreadable.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
  auto pack = decode_world_pack_gz(bytes);
  if (!pack || !supported_world_pack(*pack)) return std::nullopt;
  return std::move(pack).value();
}

std::shared_ptr<const WorldPack> build_set(const std::filesystem::path& data_dir) {
  const auto& builtin = builtin_world_tracks();
  auto stored = read_stored(world_pack_path(data_dir));
  if (!stored) {
    // Null is a valid answer and is cached like a set, so the file is not tried again on each
    // load.
    if (builtin.empty()) return nullptr;
    WorldPack set;
    set.tracks = builtin;
    return std::make_shared<const WorldPack>(std::move(set));
  }
  // The stored circuits replace the built-in ones of the same id, so a refresh of the
  // racetrack database never lists a circuit twice.
  std::unordered_set<std::string_view> stored_ids;
  for (const auto& t : stored->tracks) stored_ids.insert(t.id);
  // Collected before the reserve below: stored_ids views the id strings inside stored->tracks, and
  // growing that vector moves them, which can leave the views dangling. If both sides have
  // "rcd:Monza", the built-in one is left out here.
  std::vector<const WorldTrack*> extra;
  for (const auto& t : builtin)
    if (!stored_ids.contains(t.id)) extra.push_back(&t);
  stored->tracks.reserve(stored->tracks.size() + extra.size());
  for (const WorldTrack* t : extra) stored->tracks.push_back(*t);
  return std::make_shared<const WorldPack>(std::move(*stored));
}

}  // namespace

std::filesystem::path world_pack_path(const std::filesystem::path& data_dir) {
  return data_dir / "track-packs" / "world.json.gz";
}

const std::vector<WorldTrack>& builtin_world_tracks() {
  // Decoded on the first call, by one thread while others wait. A failure is logged once and
  // leaves the list empty for the rest of the process; clear_world_cache does not touch it.
  static const std::vector<WorldTrack> kTracks = [] {
    auto pack = decode_world_pack_gz(embedded_world_document());
    if (!pack) {
      log::error(kLogTarget, "built-in world circuits unreadable: " + pack.error());
      return std::vector<WorldTrack>();
    }
    return std::move(pack->tracks);
  }();
  return kTracks;
}

std::shared_ptr<const WorldPack> load_world_pack(const std::filesystem::path& data_dir) {
  auto& c = cache();
  {
    std::shared_lock lock(c.lock);
    // A slot whose set is null is a hit too.
    if (c.slot && c.slot->data_dir == data_dir) return c.slot->set;
  }
  // Two first loads at once both build; the later store wins, each answers its own.
  auto set = build_set(data_dir);
  std::unique_lock lock(c.lock);
  c.slot = Slot{data_dir, set};
  return set;
}

void clear_world_cache() {
  auto& c = cache();
  std::unique_lock lock(c.lock);
  c.slot.reset();
}

Result<std::size_t> refresh_world_tracks(const std::filesystem::path& data_dir,
                                         std::span<const std::pair<std::string, std::string>> files,
                                         std::string_view built) {
  // Converting and encoding come first, so unusable input ends the refresh before the lock is
  // taken or the stored file touched.
  VARNELL_ASSIGN_OR_RETURN(auto pack, build_world_pack(files, built));
  VARNELL_ASSIGN_OR_RETURN(auto bytes, encode_world_pack_gz(pack));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Two processes refreshing one directory each write whole; the lock keeps the check of
  // the stored document and the replacement together.
  VARNELL_ASSIGN_OR_RETURN(const auto directory, util::lock_data_dir(data_dir));
  const auto path = world_pack_path(data_dir);
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link counts as present, fails to
  // read and is moved aside.
  const auto type = std::filesystem::symlink_status(path, ec).type();
  const bool present =
      type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink;
  // read_stored also gives none for another format or version or an over-large file, so those are
  // kept under a new name rather than overwritten. If the move fails, nothing is written.
  if (present && !read_stored(path)) {
    VARNELL_ASSIGN_OR_RETURN(auto aside, util::move_aside(path, "unreadable"));
    log::warn(kLogTarget,
              "world circuits " + path.string() + " could not be read; kept as " + aside.string());
  }
  VARNELL_TRY(util::write_file_replacing(path, text, "gz.tmp"));
  // Comes after the write: cleared earlier, a load in between could cache the old document again.
  clear_world_cache();
  // Counts the circuits written, not the merged set that load_world_pack gives.
  return pack.tracks.size();
}

}  // namespace varnell_core::track::world
