/*
 * Follows a session frame by frame and lap by lap to know the current track, learn new ones and
 * gather their surfaces. Frames feed the surface marks and, while no track is current,
 * identification by position, whose result is only probable. A completed lap confirms that guess,
 * replaces it with another stored track or creates a new one, and then its marks are merged into
 * the confirmed track. The store holds the library; current_ is a copy and candidates_ is derived
 * from it, so both have to be refreshed when the library changes.
 */
#include "track/learning/track_learner.h"

#include <cmath>
#include <utility>

#include "util/clock.h"
#include "util/uuid.h"

namespace varnell_core::track::learning {
namespace {

using normalized::channel_index;

// Moves between surface samples: at most 0.5 m is standing still, 30 m or more a reset.
constexpr double kSurfaceMinMoveM = 0.5;
constexpr double kSurfaceMaxMoveM = 30.0;

// NaN, infinity and values of 0 or less count as unknown; one known wheel is enough.
bool any_surface_known(const std::array<double, 4>& surfaces) {
  for (double s : surfaces)
    if (std::isfinite(s) && s > 0) return true;
  return false;
}

TrackEvent identified(const geometry::TrackRecord& t, bool probable) {
  return {TrackEvent::Kind::Identified, t.id, t.name, probable};
}

}  // namespace

TrackFrameInput track_frame_input(const normalized::Values& v) {
  TrackFrameInput in;
  const double x = v[channel_index("motion.position.x")];
  const double z = v[channel_index("motion.position.z")];
  // Both coordinates must be finite, otherwise the frame has no position at all. The hint and the
  // two switches of the input keep their defaults here.
  if (std::isfinite(x) && std::isfinite(z)) in.position = Point{x, z};
  in.surfaces = {v[channel_index("surface.fl")], v[channel_index("surface.fr")],
                 v[channel_index("surface.rl")], v[channel_index("surface.rr")]};
  return in;
}

// Keeps a reference to the store, which must outlive the learner. Services left empty fall back to
// the real id generator and clock.
TrackLearner::TrackLearner(TrackStore& store, Services services)
    : store_(store), services_(std::move(services)) {
  if (!services_.new_id) services_.new_id = util::new_uuid_v4;
  if (!services_.now_unix_ms) services_.now_unix_ms = util::now_unix_ms;
  rebuild_candidates();
}

void TrackLearner::library_changed() {
  rebuild_candidates();
  if (!current_) return;
  if (const geometry::TrackRecord* t = store_.find_track(current_->id)) {
    // Takes over the stored version and leaves probable_ as it was, since a library change
    // confirms nothing.
    current_ = *t;
  } else {
    current_.reset();
    probable_ = false;
  }
}

void TrackLearner::session_key_changed() {
  current_.reset();
  probable_ = false;
  reset_hits();
}

void TrackLearner::loading_started() { reset_hits(); }

std::optional<TrackEvent> TrackLearner::on_frame(const TrackFrameInput& frame) {
  // A frame without a hint keeps the last one.
  if (frame.hint) hint_ = frame.hint;
  // Runs before the early return below, so marks are gathered on frames that skip identification
  // too.
  collect_surfaces(frame);
  ++frame_counter_;
  // Only even frames are used, so 240 consecutive hits take about 480 frames.
  if (frame_counter_ % 2 != 0 || !frame.position || !frame.identification_allowed || current_)
    return std::nullopt;
  const auto id = identify_track_by_position(candidates_, *frame.position, hint_id());
  if (!id) return std::nullopt;
  const geometry::TrackRecord* t = store_.find_track(*id);
  if (!t) return std::nullopt;
  set_current(*t, /*probable=*/true);
  return identified(*current_, true);
}

std::optional<TrackEvent> TrackLearner::on_lap_completed(const CompletedLap& lap) {
  // The ended lap takes the marks; the next lap collects into an empty grid.
  std::optional<TrackEvent> event;
  if (lap.valid && !lap.positions.empty()) event = learn_from_lap(lap.positions);
  // Learning has run first, so the lap that confirms or creates a track also contributes its
  // marks. An invalid lap contributes too if the track was already confirmed; a probable track
  // gets none.
  if (!lap_marks_.empty() && current_ && !probable_) merge_lap_surfaces(lap_marks_);
  lap_marks_.clear();
  return event;
}

// The view points into hint_ and must not be kept past the next change of it.
std::optional<std::string_view> TrackLearner::hint_id() const {
  if (!hint_) return std::nullopt;
  return std::string_view(hint_->id);
}

void TrackLearner::collect_surfaces(const TrackFrameInput& frame) {
  if (!frame.position || !any_surface_known(frame.surfaces)) return;
  const Point p = *frame.position;
  if (!last_surface_position_) {
    last_surface_position_ = p;
    return;
  }
  const double dx = p.x - last_surface_position_->x;
  const double dz = p.z - last_surface_position_->z;
  const double move = std::sqrt(dx * dx + dz * dz);
  // The old reference point stays, so slow movement adds up: at 0.2 m a frame, the third frame
  // reaches 0.6 m and is sampled.
  if (move <= kSurfaceMinMoveM) return;
  if (move < kSurfaceMaxMoveM) {
    const Point dir{dx / move, dz / move};
    // The direction turned by a right angle: (0, 1) gives (1, 0). Without a wheel frame, left and
    // right wheels are marked on the car's axis.
    const Point side = frame.wheel_frame ? Point{dir.z, -dir.x} : Point{0, 0};
    record_surface_samples(lap_marks_, p, dir, side, frame.surfaces);
  }
  // Also moved after a jump of 30 m or more, so that sampling resumes from the new place.
  last_surface_position_ = p;
}

std::optional<TrackEvent> TrackLearner::learn_from_lap(std::span<const Point> positions) {
  std::vector<Point> cleaned =
      geometry::smooth_track_line(std::vector<Point>(positions.begin(), positions.end()),
                                  kLapMinSpacingM, kLapMaxJumpM, kLapToleranceM);
  // Too short a line proves nothing, so the current track and its probable state stay as they are.
  if (cleaned.size() < kMinLapLinePoints) return std::nullopt;
  TrackLine lap_line = geometry::track_line_lengths(std::move(cleaned));

  if (current_) {
    if (lap_matches_track(*current_, lap_line)) {
      const bool was_probable = probable_;
      probable_ = false;
      // Saves only when the hint changed something; the candidates carry the game track, so they
      // are rebuilt with it.
      if (apply_track_hint(*current_, hint_)) {
        store_.upsert_track(*current_);
        rebuild_candidates();
      }
      if (was_probable) return identified(*current_, false);
      return std::nullopt;
    }
    // A probable track that fails its first lap was a wrong guess.
    if (probable_) {
      current_.reset();
      probable_ = false;
    }
  }

  // Reached with no current track or after a mismatch. A confirmed track stays current until
  // set_current replaces it below.
  const auto match = find_matching_track(store_.tracks(), lap_line, hint_id());
  if (!match) {
    // The sample count is that of the raw positions, not of the smoothed points that are stored.
    geometry::TrackRecord t = build_track_from_lap(services_.new_id(), store_.new_track_name(),
                                                   std::move(lap_line.points), positions.size(),
                                                   services_.now_unix_ms(), {});
    apply_track_hint(t, hint_);
    if (auto linked = store_.link_track_to_pack(t)) t = std::move(*linked);
    store_.upsert_track(t);
    rebuild_candidates();
    set_current(std::move(t), /*probable=*/false);
    // t has been moved from, so the event reads current_.
    return TrackEvent{TrackEvent::Kind::Learned, current_->id, current_->name, false};
  }

  // A copy, because upsert_track may change the vector it comes from.
  geometry::TrackRecord t = store_.tracks()[*match];
  if (!t.catalogId) {
    if (auto linked = store_.link_track_to_pack(t)) {
      t = std::move(*linked);
      store_.upsert_track(t);
    }
  }
  if (apply_track_hint(t, hint_)) {
    store_.upsert_track(t);
    rebuild_candidates();
  }
  set_current(std::move(t), /*probable=*/false);
  return identified(*current_, false);
}

void TrackLearner::merge_lap_surfaces(const LapSurfaceMarks& marks) {
  const geometry::TrackRecord* stored = store_.find_track(current_->id);
  // The stored version is preferred so that saving does not overwrite newer changes with the copy
  // in current_. Needs current_ to be set.
  geometry::TrackRecord t = stored ? *stored : *current_;
  // The grid is passed as a callable, so it is built only if the merge asks for it.
  t.surface = geometry::merge_into_surface_text(
      t.surface, marks.cells(), [&] { return marks.grid(); }, surface_memo_);
  ++t.surfaceLaps;
  // Candidates hold no surface data, so they need no rebuild here.
  store_.upsert_track(t);
  set_current(std::move(t), /*probable=*/false);
}

// Needed after a change to a stored track's points or game track; all hit counts restart at 0.
void TrackLearner::rebuild_candidates() { candidates_ = track_candidates(store_.tracks()); }

void TrackLearner::reset_hits() {
  for (TrackCandidate& c : candidates_) c.hits = 0;
}

// Changes only the learner's own state; saving to the store is left to the caller.
void TrackLearner::set_current(geometry::TrackRecord track, bool probable) {
  current_ = std::move(track);
  probable_ = probable;
}

}  // namespace varnell_core::track::learning
