/*
 * Searches track lists by id from front to back, and implements an in-memory store whose linking
 * is left to a callable that may be empty.
 */
#include "track/learning/track_store.h"

#include <algorithm>

#include "track/learning/memory_track_store.h"

namespace varnell_core::track::learning {

// Reads the list through the virtual tracks(), so every store shares this search; the pointer
// refers into that list and can dangle once it changes.
const geometry::TrackRecord* TrackStore::find_track(std::string_view id) const {
  const auto& all = tracks();
  const auto it = std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
  return it == all.end() ? nullptr : &*it;
}

void MemoryTrackStore::upsert_track(geometry::TrackRecord track) {
  ++saves_;
  const auto it =
      std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == track.id; });
  if (it != tracks_.end()) {
    *it = std::move(track);
  } else {
    tracks_.push_back(std::move(track));
  }
}

std::optional<geometry::TrackRecord> MemoryTrackStore::link_track_to_pack(
    geometry::TrackRecord track) {
  if (!linker_) return std::nullopt;
  return linker_(track);
}

}  // namespace varnell_core::track::learning
