#pragma once

#include <filesystem>

#include "support/paths.h"
#include "track/geometry/track_record.h"

namespace varnell_test {

// A learned track's file "<id>.json" in `folder`, as the library writes it.
inline void store_track_file(const std::filesystem::path& folder,
                             const varnell_core::track::geometry::TrackRecord& t) {
  write_file(folder / (t.id + ".json"), varnell_core::track::geometry::track_to_json(t).value());
}

}  // namespace varnell_test
