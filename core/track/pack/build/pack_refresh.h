#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "track/pack/build/pack_builder.h"
#include "track/pack/pack_document.h"
#include "track/pack/pack_geometry.h"
#include "track/pack/track_pack_cache.h"

// Bringing the GT7 pack up to date from the public track dataset: which bundle files the
// installed pack lacks, and the refresh that builds, merges and stores the new layouts in
// "track-packs/gt7.json.gz". Runs on request workers; refreshes are serialised by one
// process-wide lock and the data directory's lock (util/data_dir_lock.h, which also holds
// off other processes) around reading, merging and writing the stored file (both taken
// before the pack cache's lock, never under it).
namespace varnell_core::track::pack::build {

// A bundle path of the index that may be asked for: at least 7 bytes, "tracks/" first,
// ".json" last, no "..".
bool usable_bundle_path(std::string_view path);

// The dataset paths whose layouts the pack lacks, has without edges, or has surveyed
// before the bundle's `updated_at`; sorted, without repeats. Empty for an index that is no
// object or without a GT7 pack.
std::vector<std::string> check_track_pack_index(const std::filesystem::path& data_dir,
                                                const json::Value& index);

// The installed pack's forward centre lines by official id, loops without the closing copy.
PointsById pack_center_lines(const LoadedPack& pack);

struct RefreshOutcome {
  std::optional<TrackPackInfo> info;  // the pack as loaded after the save
  std::size_t improved = 0;
};

// Builds the dataset's layouts and saves them. Errors: "the track list could not be read"
// (no non-empty `configurations` list), "this game has no track pack", or the file system's
// text.
Result<RefreshOutcome> refresh_track_pack(const std::filesystem::path& data_dir,
                                          const json::Value& index, const json::Value& signatures,
                                          const BundleMap& bundles, std::string_view built);

// Merges the new layouts into the stored file (the stored file's layouts that the new pack
// lacks stay) and replaces it through "gz.tmp" and a rename, then empties the pack cache.
// A layout holding a value that is not finite is never written (a warning names it). A
// stored file that exists but does not read is first moved aside as
// "gt7.json.gz.unreadable-<unix ms>" (with a warning). A merged document beyond the cap
// is not written: "invalid track pack: document is too large", the stored file stays. A
// directory lock held elsewhere past its wait is "timed out waiting for app data writes".
// The answer counts new layouts that the loaded pack lacked, or had without edges.
Result<std::size_t> save_track_pack(const std::filesystem::path& data_dir, TrackPack pack);

}  // namespace varnell_core::track::pack::build
