#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "normalized/frame.h"
#include "track/learning/identification.h"
#include "track/learning/lap_surface_marks.h"
#include "track/learning/track_store.h"

namespace varnell_core::track::learning {

// What one telemetry frame tells the track learner. Live session tracking fills it: the
// frame's position and surfaces (track_frame_input), and from its own state and the game
// snapshot the rest.
struct TrackFrameInput {
  std::optional<Point> position;  // motion.position x and z, when both are finite
  std::array<double, 4> surfaces{normalized::kAbsent, normalized::kAbsent, normalized::kAbsent,
                                 normalized::kAbsent};  // surface.fl, .fr, .rl, .rr kinds
  bool wheel_frame = false;  // the snapshot's wheel_frame flag: left and right are known
  std::optional<model::TrackHint> hint;  // the snapshot's hint, when it carries one
  // On track, not paused, not loading, and the game's timing data at most 500 ms old.
  bool identification_allowed = false;
};

// Position and surfaces of a frame's values; the other fields are left at their defaults.
TrackFrameInput track_frame_input(const normalized::Values& values);

// A lap that live session tracking has just completed.
struct CompletedLap {
  bool valid = false;
  std::span<const Point> positions;  // x, z of each lap sample, in order
};

struct TrackEvent {
  enum class Kind { Identified, Learned };  // session events trackIdentified, trackLearned
  Kind kind = Kind::Identified;
  std::string track_id;
  std::string name;
  bool probable = false;  // Identified only: by position, not yet confirmed by a lap
  friend bool operator==(const TrackEvent&, const TrackEvent&) = default;
};

// The live session's track knowledge: identification candidates, the current track (none,
// probable or confirmed), the kept hint and the surface grid of the running lap. Called per
// frame and at each lap's end; saves learned and updated tracks into the store.
// Owned by the engine thread, like the store it writes to.
class TrackLearner {
 public:
  struct Services {
    std::function<std::string()> new_id;        // a new track id (UUID v4)
    std::function<std::int64_t()> now_unix_ms;  // creation time of learned tracks
  };

  // Services left empty take the system's UUID source and clock.
  explicit TrackLearner(TrackStore& store, Services services = {});

  // The library changed (a track command, a pack change): candidates are rebuilt from
  // scratch and the current track is looked up again by id, dropped when it is gone.
  void library_changed();
  // The game's session key changed: the current track is forgotten, every count reset.
  void session_key_changed();
  // The game started loading: every count reset.
  void loading_started();

  // Per frame: keeps the hint, collects surface marks, and on every second frame tries to
  // identify the track while none is current. An Identified (probable) event when it does.
  std::optional<TrackEvent> on_frame(const TrackFrameInput& frame);

  // At a lap's end, valid or not: learns from a valid lap (confirms, finds or learns its
  // track), then gives a confirmed current track the lap's surface marks.
  std::optional<TrackEvent> on_lap_completed(const CompletedLap& lap);

  // The current track, or nullptr; its sectors are the session's when it has any.
  const geometry::TrackRecord* current_track() const { return current_ ? &*current_ : nullptr; }
  bool current_is_probable() const { return current_ && probable_; }
  const std::optional<model::TrackHint>& kept_hint() const { return hint_; }
  const std::vector<TrackCandidate>& candidates() const { return candidates_; }
  // Marks collected since the last lap ended.
  const LapSurfaceMarks& lap_surfaces() const { return lap_marks_; }

 private:
  std::optional<std::string_view> hint_id() const;
  void collect_surfaces(const TrackFrameInput& frame);
  std::optional<TrackEvent> learn_from_lap(std::span<const Point> positions);
  void merge_lap_surfaces(const LapSurfaceMarks& marks);
  void rebuild_candidates();
  void reset_hits();
  void set_current(geometry::TrackRecord track, bool probable);

  TrackStore& store_;
  Services services_;
  std::vector<TrackCandidate> candidates_;
  std::optional<geometry::TrackRecord> current_;
  bool probable_ = false;
  std::optional<model::TrackHint> hint_;
  LapSurfaceMarks lap_marks_;
  geometry::SurfaceMergeMemo surface_memo_;  // of the last merge into the current track
  std::optional<Point> last_surface_position_;
  std::uint64_t frame_counter_ = 0;
};

}  // namespace varnell_core::track::learning
