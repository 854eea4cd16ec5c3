/*
 * Keeps one built pack per game and data directory in a process-wide map and makes it on first
 * demand: the built-in document, with the stored file merged over it when that can be read, turned
 * into geometry. The lock covers the map alone, so files are read and packs built outside it. Once
 * a pack is cached, a changed file is seen only after clear_track_pack_cache, and the summary goes
 * through the same load.
 */
#include "track/pack/track_pack_cache.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "json/json.h"
#include "track/pack/builtin_pack.h"
#include "util/os_error.h"

namespace varnell_core::track::pack {
namespace {

using CacheKey = std::pair<std::string, std::optional<std::filesystem::path>>;

// Paths compare component by component (std::filesystem::path ordering).
struct Cache {
  // Guards `packs` only; the packs themselves are const and are read without it.
  std::shared_mutex lock;
  std::map<CacheKey, std::shared_ptr<const LoadedPack>> packs;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

// The returned pointer shares ownership, so a pack in use outlives a clearing of the cache.
std::shared_ptr<const LoadedPack> cached(const CacheKey& key) {
  auto& c = cache();
  std::shared_lock lock(c.lock);
  const auto it = c.packs.find(key);
  return it == c.packs.end() ? nullptr : it->second;
}

// A miss built by two threads at once: the later insertion wins, each uses its own.
void store(CacheKey key, std::shared_ptr<const LoadedPack> pack) {
  auto& c = cache();
  std::unique_lock lock(c.lock);
  c.packs.insert_or_assign(std::move(key), std::move(pack));
}

}  // namespace

std::filesystem::path track_pack_path(const std::filesystem::path& data_dir,
                                      std::string_view game) {
  return data_dir / "track-packs" / (std::string(game) + ".json.gz");
}

Result<TrackPack> read_stored_track_pack(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ec.message());
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxTrackPackBytes) return fail("invalid track pack: document is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(util::os_message(errno));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read without a stream error means the file shrank after its size was taken.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
    return fail(in.bad() ? util::os_message(errno)
                         : "the track pack file changed while it was read");
  return decode_track_pack_gz(bytes);
}

std::shared_ptr<const LoadedPack> load_track_pack(
    std::string_view game, const std::optional<std::filesystem::path>& data_dir) {
  CacheKey key{std::string(game), data_dir};
  if (auto hit = cached(key)) return hit;

  auto document = builtin_track_pack(game);
  // Without a built-in pack the stored file is not looked at and nothing is cached, so the next
  // call tries again.
  if (!document) return nullptr;
  if (data_dir) {
    // A file that is missing or does not decode is passed over: the built-in pack alone is then
    // served and cached.
    auto stored = read_stored_track_pack(track_pack_path(*data_dir, game));
    if (stored && stored->game == game)
      document = merge_track_packs(std::move(*document), std::move(stored).value());
  }
  auto loaded = std::make_shared<const LoadedPack>(build_pack_geometry(*document));
  store(std::move(key), loaded);
  return loaded;
}

void clear_track_pack_cache() {
  decltype(Cache::packs) dropped;
  {
    auto& c = cache();
    std::unique_lock lock(c.lock);
    dropped.swap(c.packs);
  }
  // Packs nobody holds any more are freed here, outside the lock.
}

std::optional<TrackPackInfo> track_pack_summary(
    std::string_view game, const std::optional<std::filesystem::path>& data_dir) {
  const auto pack = load_track_pack(game, data_dir);
  if (!pack) return std::nullopt;
  // Counts loaded layouts, so derived reversals are included and layouts left out for too few
  // centre points are not.
  TrackPackInfo info{std::string(game), pack->built, pack->tracks.size(), 0};
  for (const auto& t : pack->tracks)
    if (t.hasEdges) ++info.surveyed;
  return info;
}

json::Value track_pack_info_value(const std::optional<TrackPackInfo>& info) {
  if (!info) return nullptr;
  return json::Value{{"built", info->built},
                     {"game", info->game},
                     {"layouts", info->layouts},
                     {"surveyed", info->surveyed}};
}

}  // namespace varnell_core::track::pack
