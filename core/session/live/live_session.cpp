/*
 * Creates the live session and makes the changes that touch several of its parts at once: a reset,
 * the start of a lap, a changed track or new sector boundaries. A track's own boundaries go before
 * the default ones, and the reference's sector times have to follow when boundaries change under
 * an existing reference. begin_lap and take_lap_detail leave the change counter alone, so a caller
 * that needs the snapshot renewed must move it.
 */
#include "session/live/live_session.h"

#include <utility>

#include "util/uuid.h"

namespace varnell_core::session::live {

namespace {

// Room for a lap's first samples without reallocating while driving; longer laps still grow the
// vector.
constexpr std::size_t kLapSampleReserve = 8'192;

std::vector<double> track_or_default_sectors(const track::geometry::TrackRecord* track,
                                             const std::vector<double>& default_sectors) {
  // A track stored without sectors counts like no track here.
  if (track && !track->sectors.empty()) return track->sectors;
  return default_sectors;
}

}  // namespace

const track::geometry::TrackRecord* LiveSession::identified_track() const {
  // The pointer belongs to the learner, so callers fetch it again after anything that changes the
  // library.
  return track_learner ? track_learner->current_track() : nullptr;
}

bool LiveSession::probable() const { return track_learner && track_learner->current_is_probable(); }

LiveSession new_live_session(track::library::TrackLibrary library, const EngineSettings& settings,
                             track::learning::TrackLearner::Services learner_services) {
  LiveSession s;
  // The library must exist before the learner, which is built over a reference to it. Returning
  // the session moves only the pointers, not the objects.
  s.track_library = std::make_unique<track::library::TrackLibrary>(std::move(library));
  s.track_learner = std::make_unique<track::learning::TrackLearner>(*s.track_library,
                                                                    std::move(learner_services));
  s.session_id = util::new_uuid_v4();
  s.sector_tracker.set_sector_boundaries(settings.defaultSectors);
  s.reference_mode = settings.referenceMode;
  return s;
}

SessionNotice reset_live_session(LiveSession& s, const EngineSettings& settings) {
  s.session_id = util::new_uuid_v4();
  s.laps.clear();
  s.pending_lap.reset();
  // Cleared along with the laps, because a reference kept here would outlive the session it came
  // from.
  s.reference = ReferenceState{};
  s.live_delta = LiveDelta{};
  s.lap_count_seen = false;
  s.last_timing_sample.reset();
  s.lap.partial = true;
  // The track survives the reset, so its boundaries are applied again rather than the defaults
  // alone.
  s.sector_tracker.set_sector_boundaries(
      track_or_default_sectors(s.identified_track(), settings.defaultSectors));
  // The reset can fall anywhere on the track, so the lap counts as partial and its starting fuel
  // is unknown.
  begin_lap(s, std::nullopt, /*partial=*/true);
  ++s.change_counter;
  return SessionStarted{s.session_id, s.car_known ? s.car_code : 0};
}

void begin_lap(LiveSession& s, std::optional<double> fuel_level, bool partial) {
  RunningLap& lap = s.lap;
  lap.partial = partial;
  lap.relocated = false;
  s.left_track_since_ms.reset();
  lap.invalidated_by_game = false;
  lap.refuelled = false;
  lap.off_track_active = false;
  lap.elapsed_ms = 0;
  lap.distance_m = 0;
  lap.max_speed = 0;
  lap.driving_frames = lap.full_throttle_frames = lap.braking_frames = lap.coasting_frames = 0;
  lap.off_track_events = lap.rewinds = lap.drift_frames = 0;
  lap.samples = {};
  lap.samples.reserve(kLapSampleReserve);
  lap.trace_recorder.new_live_trace();
  lap.fuel_at_start = fuel_level;
  // Dropping both anchors makes the next projection search from the start of its line again, not
  // around where the last lap ended.
  s.live_delta = LiveDelta{};
  s.last_line_distance.reset();
  s.last_progress.reset();
  s.sector_tracker.begin_lap();
}

void attach_session_track(LiveSession& s, const std::vector<double>& default_sectors) {
  const track::geometry::TrackRecord* track = s.identified_track();
  if (!track) return;
  std::vector<double> boundaries = track_or_default_sectors(track, default_sectors);
  // The reference's sector times depend on the boundaries, so they are recomputed only when these
  // differ. The line below is rebuilt either way.
  if (boundaries != s.sector_tracker.boundaries()) {
    s.sector_tracker.set_sector_boundaries(std::move(boundaries));
    compute_reference_sector_times(s);
  }
  s.track_line = track::geometry::track_line_lengths(track->points);
  ++s.change_counter;
}

void reload_session_track(LiveSession& s, const EngineSettings& settings) {
  // Read before the learner reacts, since the track may be gone afterwards. A session that had no
  // track is not given one here.
  const bool had_track = s.identified_track() != nullptr;
  s.track_learner->library_changed();
  if (had_track) {
    if (s.identified_track()) {
      attach_session_track(s, settings.defaultSectors);
    } else {
      s.track_line.reset();
      s.sector_tracker.set_sector_boundaries(settings.defaultSectors);
    }
  }
  ++s.change_counter;
}

void set_session_sectors(LiveSession& s, std::vector<double> boundaries,
                         const EngineSettings& settings) {
  if (const track::geometry::TrackRecord* track = s.identified_track()) {
    // A copy, so the id does not refer into the record that the next call changes.
    const std::string id = track->id;
    s.track_library->set_track_sectors(id, boundaries);
    s.track_learner->library_changed();
  }
  // The library call above needs the list, so it is moved only here. An empty list gives the
  // default sectors.
  s.sector_tracker.set_sector_boundaries(boundaries.empty() ? settings.defaultSectors
                                                            : std::move(boundaries));
  compute_reference_sector_times(s);
  ++s.change_counter;
}

std::string current_track_name(const LiveSession& s) {
  const track::geometry::TrackRecord* track = s.identified_track();
  if (!track) return std::string(track::geometry::kUnknownTrackName);
  return s.probable() ? track->name + " (?)" : track->name;
}

std::optional<std::pair<analysis::LapTrace, analysis::LapAnalysis>> take_lap_detail(
    LiveSession& s, std::string_view lap_id) {
  for (LapRecord& record : s.laps) {
    if (record.summary.lapId != lap_id) continue;
    // Moving out of an optional would leave it engaged with an emptied trace; the exchange really
    // clears it. A second request for the same lap therefore gets nothing.
    std::optional<analysis::LapTrace> trace = std::exchange(record.trace, std::nullopt);
    if (!trace || !record.analysis) return std::nullopt;
    return std::pair{std::move(*trace), *record.analysis};
  }
  return std::nullopt;
}

}  // namespace varnell_core::session::live
