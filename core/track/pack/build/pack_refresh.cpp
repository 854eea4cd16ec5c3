#include "track/pack/build/pack_refresh.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "log/log.h"
#include "track/pack/build/dataset_fields.h"
#include "track/pack/builtin_pack.h"
#include "util/atomic_file.h"
#include "util/data_dir_lock.h"

namespace varnell_core::track::pack::build {
namespace {

constexpr std::string_view kGame = "gt7";
constexpr std::string_view kLogTarget = "varnell_core::track::pack";

// Two refreshes at once would each merge into the file they read and the later rename would
// drop the other's layouts; one lock makes read-merge-write a unit.
std::mutex& save_lock() {
  static std::mutex lock;
  return lock;
}

const LoadedPackTrack* first_with_id(const LoadedPack& pack, std::string_view id) {
  const auto it = std::find_if(pack.tracks.begin(), pack.tracks.end(),
                               [&](const LoadedPackTrack& t) { return t.id == id; });
  return it == pack.tracks.end() ? nullptr : &*it;
}

bool all_finite(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// A number that narrowed to an infinite f32 would be written as null, and the next decode
// would then refuse the whole stored pack.
bool holds_only_finite(const PackTrack& t) {
  const auto point_ok = [](const PackCenterPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.z);
  };
  const auto label_ok = [](const PackLabel& l) { return std::isfinite(l.x) && std::isfinite(l.z); };
  return std::all_of(t.center.begin(), t.center.end(), point_ok) && all_finite(t.left) &&
         all_finite(t.right) && all_finite(t.runoffLeft) && all_finite(t.runoffRight) &&
         all_finite(t.wallLeft) && all_finite(t.wallRight) &&
         std::all_of(t.labels.begin(), t.labels.end(), label_ok);
}

void drop_non_finite(TrackPack& pack) {
  std::erase_if(pack.tracks, [](const PackTrack& t) {
    if (holds_only_finite(t)) return false;
    log::warn(kLogTarget, "track pack: layout " + t.id +
                              " left out: it holds a value that is not a finite number");
    return true;
  });
}

std::size_t count_improved(const TrackPack& pack, const LoadedPack& loaded) {
  std::size_t improved = 0;
  for (const PackTrack& t : pack.tracks) {
    const LoadedPackTrack* known = first_with_id(loaded, t.id);
    if (known == nullptr || (has_edges(t) && !known->hasEdges)) ++improved;
  }
  return improved;
}

// A file or a link that stands where the stored pack belongs (a folder there only makes the
// write fail).
bool exists_as_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto type = std::filesystem::symlink_status(path, ec).type();
  return type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink;
}

// A stored pack that does not read is kept for the user instead of being replaced by a
// document without its layouts.
Status<> keep_unreadable(const std::filesystem::path& path, const std::string& why) {
  VARNELL_ASSIGN_OR_RETURN(auto aside, util::move_aside(path, "unreadable"));
  log::warn(kLogTarget, "track pack " + path.string() + " could not be read (" + why +
                            "); kept as " + aside.string());
  return ok_status();
}

}  // namespace

bool usable_bundle_path(std::string_view path) {
  return path.size() >= 7 && path.starts_with("tracks/") && path.ends_with(".json") &&
         path.find("..") == std::string_view::npos;
}

std::vector<std::string> check_track_pack_index(const std::filesystem::path& data_dir,
                                                const json::Value& index) {
  std::vector<std::string> needed;
  const auto loaded = load_track_pack(kGame, data_dir);
  if (!loaded) return needed;

  // The stored documents as written, not as loaded: their `updated` stamps.
  TrackPack stored = builtin_track_pack(kGame).value_or(TrackPack{});
  if (auto file = read_stored_track_pack(track_pack_path(data_dir, kGame)))
    stored = merge_track_packs(std::move(stored), std::move(file).value());
  std::unordered_map<std::string, std::string> surveyed;
  for (const PackTrack& t : stored.tracks)
    if (has_edges(t)) surveyed.insert_or_assign(t.id, t.updated);

  const auto* configs = array_of(index, "configurations");
  if (configs == nullptr) return needed;
  for (const json::Value& c : *configs) {
    const json::Value* bundle = member(c, "bundle");
    if (bundle == nullptr || !bundle->is_object()) continue;
    std::string file = text_of(*bundle, "file");
    if (!usable_bundle_path(file)) continue;
    const std::string id = std::string(kIdPrefix) + text_of(c, "official_id");
    const LoadedPackTrack* known = first_with_id(*loaded, id);
    const bool stale = known == nullptr || !known->hasEdges;
    const auto survey = surveyed.find(id);
    if (stale || survey == surveyed.end() ||
        stamp_later(text_of(*bundle, "updated_at"), survey->second))
      needed.push_back(std::move(file));
  }
  std::sort(needed.begin(), needed.end());
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
  return needed;
}

PointsById pack_center_lines(const LoadedPack& pack) {
  PointsById out;
  for (const LoadedPackTrack& t : pack.tracks) {
    if (t.reverseDerived || !t.id.starts_with(kIdPrefix)) continue;
    std::vector<Point> points = t.line.points;
    if (t.closed && points.size() >= 2) points.pop_back();
    out.insert_or_assign(t.id.substr(kIdPrefix.size()), std::move(points));
  }
  return out;
}

Result<RefreshOutcome> refresh_track_pack(const std::filesystem::path& data_dir,
                                          const json::Value& index, const json::Value& signatures,
                                          const BundleMap& bundles, std::string_view built) {
  const auto* configs = array_of(index, "configurations");
  if (configs == nullptr || configs->empty()) return fail("the track list could not be read");
  const auto loaded = load_track_pack(kGame, data_dir);
  if (!loaded) return fail("this game has no track pack");
  const PointsById center_lines = pack_center_lines(*loaded);
  auto pack = build_track_pack({index, signatures, bundles, center_lines}, built);
  VARNELL_ASSIGN_OR_RETURN(auto improved, save_track_pack(data_dir, std::move(pack)));
  return RefreshOutcome{track_pack_summary(kGame, data_dir), improved};
}

Result<std::size_t> save_track_pack(const std::filesystem::path& data_dir, TrackPack pack) {
  std::lock_guard hold(save_lock());
  // Another process refreshing the same directory: its merge and ours never interleave.
  VARNELL_ASSIGN_OR_RETURN(const auto directory, util::lock_data_dir(data_dir));
  const auto loaded = load_track_pack(pack.game, data_dir);
  if (!loaded) return fail("this game has no track pack");
  // A bad new layout goes before the merge, so that it never displaces a stored one.
  drop_non_finite(pack);
  const std::size_t improved = count_improved(pack, *loaded);

  const auto path = track_pack_path(data_dir, pack.game);
  auto stored = read_stored_track_pack(path);
  const bool unreadable = !stored && exists_as_file(path);
  TrackPack document =
      stored ? merge_track_packs(std::move(stored).value(), std::move(pack)) : std::move(pack);
  drop_non_finite(document);
  // Beyond the cap the stored pack stays as it is.
  const auto bytes = encode_track_pack_gz(document);
  if (!bytes) return fail(bytes.error());
  if (unreadable) {
    VARNELL_TRY(keep_unreadable(path, stored.error()));
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  VARNELL_TRY(util::write_file_replacing(path, text, "gz.tmp"));
  clear_track_pack_cache();
  return improved;
}

}  // namespace varnell_core::track::pack::build
