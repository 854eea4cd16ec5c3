/*
 * Copies a stored track into its list entry by position, so the values must follow
 * TrackListEntry's declaration order.
 */
#include "engine/events/track_list_entry.h"

namespace varnell_core::engine::events {

TrackListEntry track_list_entry(const track::geometry::TrackRecord& track, bool current) {
  return {track.id,          track.name,    track.layout, track.created, track.lengthM,
          track.sampleCount, track.sectors, track.points, current};
}

}  // namespace varnell_core::engine::events
