#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "track/learning/track_store.h"

namespace varnell_core::track::learning {

// A TrackStore held in memory only (tests, and sessions without a data directory). An
// optional linker stands in for the track pack.
class MemoryTrackStore final : public TrackStore {
 public:
  using Linker = std::function<std::optional<geometry::TrackRecord>(const geometry::TrackRecord&)>;

  MemoryTrackStore() = default;
  explicit MemoryTrackStore(std::vector<geometry::TrackRecord> tracks, Linker linker = {})
      : tracks_(std::move(tracks)), linker_(std::move(linker)) {}

  const std::vector<geometry::TrackRecord>& tracks() const override { return tracks_; }
  void upsert_track(geometry::TrackRecord track) override;
  std::optional<geometry::TrackRecord> link_track_to_pack(geometry::TrackRecord track) override;

  // Number of upsert_track calls so far.
  std::size_t saves() const { return saves_; }

 private:
  std::vector<geometry::TrackRecord> tracks_;
  Linker linker_;
  std::size_t saves_ = 0;
};

}  // namespace varnell_core::track::learning
