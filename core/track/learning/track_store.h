#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/geometry/track_record.h"

// The part of the track library that learning needs: the learned tracks of the current
// game in library order, saving or replacing one, and the optional link to a pack entry.
// The engine's library implements it on the engine thread; MemoryTrackStore serves tests.
namespace varnell_core::track::learning {

class TrackStore {
 public:
  virtual ~TrackStore() = default;

  // Library order: by `created` when loaded, later additions at the end.
  virtual const std::vector<geometry::TrackRecord>& tracks() const = 0;

  // Saves the track (a failed save is dropped) and replaces the entry with its id in
  // place, or appends it.
  virtual void upsert_track(geometry::TrackRecord track) = 0;

  // The track linked to its pack entry when that changed something (the caller saves
  // it), none without a pack or a match.
  virtual std::optional<geometry::TrackRecord> link_track_to_pack(geometry::TrackRecord track) = 0;

  // The name of a newly learned track.
  virtual std::string new_track_name() const { return std::string(geometry::kUnknownTrackName); }

  // The first track with that id, or nullptr.
  const geometry::TrackRecord* find_track(std::string_view id) const;
};

}  // namespace varnell_core::track::learning
