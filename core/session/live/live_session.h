#pragma once

// The engine's record of the driving session in progress: identity, state, the running lap
// and its statistics, finished laps, track knowledge and the reference. One per engine,
// owned and used by the engine thread only; snapshots for other threads are copies.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"
#include "analysis/trace_recorder.h"
#include "base/result.h"
#include "json/json_fwd.h"
#include "model/engine_settings.h"
#include "model/lap_sample.h"
#include "model/session_input.h"
#include "session/live/delta.h"
#include "session/live/lap_figures.h"
#include "session/live/reference.h"
#include "session/live/sectors.h"
#include "session/records/lap_summary.h"
#include "session/records/session_notices.h"
#include "session/records/session_snapshot.h"
#include "track/geometry/track_line.h"
#include "track/learning/track_learner.h"
#include "track/library/track_library.h"

namespace varnell_core::session::live {

using model::EngineSettings;
using model::LapSample;
using model::ReferenceMode;
using records::LapCompleted;
using records::LapSummary;
using records::ReferenceUpdated;
using records::SessionNotice;
using records::SessionStarted;
using records::SessionState;
using records::TrackIdentified;
using records::TrackLearned;

// One finished lap.
struct LapRecord {
  LapSummary summary;
  std::optional<analysis::LapAnalysis> analysis;
  std::optional<std::vector<LapSample>> samples;  // none: the lap had none, or released
  std::optional<analysis::LapTrace> trace;        // none: none taken, released or handed over
};

// A closed lap waiting for the game's official time. Its surface marks stay with the track
// learner, which hands them to the lap that completes next.
struct PendingLap {
  LapRecord record;
  double closed_at_ms = 0;               // engine time when the lap closed
  std::int32_t game_lap_ms_before = -1;  // the game's last lap time at that moment
};

// The lap in progress; begin_lap resets it (except nothing: every field is the lap's).
struct RunningLap {
  double elapsed_ms = 0;
  double distance_m = 0;
  double max_speed = 0;  // m/s
  std::uint64_t driving_frames = 0;
  std::uint64_t full_throttle_frames = 0;
  std::uint64_t braking_frames = 0;
  std::uint64_t coasting_frames = 0;
  std::uint32_t off_track_events = 0;
  std::uint32_t rewinds = 0;
  std::uint32_t drift_frames = 0;
  std::optional<double> fuel_at_start;
  bool partial = true;
  bool refuelled = false;
  bool off_track_active = false;
  bool invalidated_by_game = false;
  bool relocated = false;
  std::vector<LapSample> samples;
  analysis::LapTraceRecorder trace_recorder;
};

inline constexpr std::size_t kMaxLapSamples = 108'000;

struct LiveSession {
  // Identity and publication.
  std::string session_id;
  std::optional<std::string> session_key;
  bool car_known = false;
  std::uint32_t car_code = 0;
  SessionState state = SessionState::Waiting;
  std::uint64_t change_counter = 1;  // moves with everything the session snapshot shows
  ReferenceMode reference_mode = ReferenceMode::Best;

  // Lap counting.
  bool lap_count_seen = false;
  std::int32_t last_lap_count = 0;
  std::int32_t last_game_lap_ms = -1;
  std::optional<std::uint64_t> last_timing_sample;
  bool awaiting_game_timer = false;

  RunningLap lap;
  SectorTracker sector_tracker;
  std::optional<double> last_progress;
  std::optional<double> last_line_distance;
  track::geometry::ProjectionHint line_hint;  // of the projections on the track line

  // Position memory (x, z).
  std::optional<track::geometry::Point> last_position;
  std::optional<double> left_track_since_ms;

  std::optional<PendingLap> pending_lap;
  std::vector<LapRecord> laps;  // oldest first
  LapFiguresCache lap_figures_cache;

  // Track knowledge: the game's library and the learner over it (candidates, identified
  // track, probable flag, hint, lap surface marks). Held on the heap so that the learner's
  // reference to the library survives moving the session.
  std::unique_ptr<track::library::TrackLibrary> track_library;
  std::unique_ptr<track::learning::TrackLearner> track_learner;
  std::optional<track::geometry::TrackLine> track_line;  // of the identified track

  ReferenceState reference;
  LiveDelta live_delta;

  const track::geometry::TrackRecord* identified_track() const;
  bool probable() const;
};

// A session over `library` (moved in): state WAITING, change counter 1, no lap begun.
// `learner_services` stand in for the UUID source and clock of learned tracks (tests).
LiveSession new_live_session(track::library::TrackLibrary library, const EngineSettings& settings,
                             track::learning::TrackLearner::Services learner_services = {});

// A new session id and an empty lap list; the track knowledge, car and key survive.
// Always gives SessionStarted.
SessionNotice reset_live_session(LiveSession& session, const EngineSettings& settings);

void begin_lap(LiveSession& session, std::optional<double> fuel_level, bool partial);

// Takes the learner's current track as the session's: sector boundaries (the track's, else
// `default_sectors`), its line for the delta, and a change of the counter.
void attach_session_track(LiveSession& session, const std::vector<double>& default_sectors);

// After a rename or delete in the library: candidates rebuilt, the identified track looked up
// again (dropped when gone).
void reload_session_track(LiveSession& session, const EngineSettings& settings);

// The setSectors command: stored on the identified track when there is one; the tracker takes
// the list, or the default sectors when it is empty.
void set_session_sectors(LiveSession& session, std::vector<double> boundaries,
                         const EngineSettings& settings);

// "Unknown Track", the track's name, or its name with " (?)" while probable.
std::string current_track_name(const LiveSession& session);

// The trace (moved out) and a copy of the analysis of the lap with that id; nothing for an
// unknown id or a lap without trace or analysis (the trace is dropped then too).
std::optional<std::pair<analysis::LapTrace, analysis::LapAnalysis>> take_lap_detail(
    LiveSession& session, std::string_view lap_id);

// Recomputes the reference time of every custom sector from the reference lap (its curve,
// else its path; all absent without a reference) after the boundaries or the reference
// changed.
void compute_reference_sector_times(LiveSession& session);

// Picks the reference lap for `mode` among the completed laps that still have samples (after
// a lap or the setReference command) and builds it; the notice when a new reference was
// installed. Nothing while a stored reference is in force, nothing chosen, or the chosen lap
// already is the reference or already failed to make a path.
std::optional<SessionNotice> select_reference(LiveSession& session, ReferenceMode mode);

// Builds the reference from one lap's samples and installs it (delta state restarted,
// reference sector times recomputed); ReferenceUpdated, or none, with the session unchanged,
// when fewer than 20 usable positions make the path.
std::optional<SessionNotice> build_reference_lap(LiveSession& session, std::int32_t lap,
                                                 double time_ms,
                                                 std::span<const LapSample> samples);

// The session side of the setReference command: the selected lap (none for a null `lap`)
// and lap id are stored, the stored-reference flag cleared, and the reference chosen for
// `mode` (which the engine also keeps as its settings' referenceMode).
std::optional<SessionNotice> set_reference(LiveSession& session, ReferenceMode mode,
                                           std::optional<std::uint32_t> lap,
                                           std::optional<std::string> lap_id,
                                           std::optional<double> time_ms);

// Makes a stored lap of an earlier session the reference, kept whatever laps follow. Fails,
// with the session unchanged, by message key: "reference.needTrack" (no learned track),
// "reference.otherTrack" (the lap's line is too short or 12 m or more from the track on
// average), "reference.invalid" (no path). On success the caller sets `reference.lap_id`.
Result<SessionNotice> set_stored_reference(LiveSession& session, std::int32_t lap, double time_ms,
                                           std::span<const LapSample> samples);

// The frame's delta step (after the lap's accounting): none when no lap is running, and
// otherwise the reading against the reference (by lap fraction on its curve when the game
// prefers its fraction, else by position) or, without a reference, the progress along the
// identified track's line.
std::optional<DeltaReading> live_delta_step(LiveSession& session, const model::SessionInput& input,
                                            bool lap_running, double engine_ms);

// Per processed frame, after the direct and derived channels: follows the snapshot, detects
// and closes laps, counts the lap, records samples and the trace, learns the track, and
// writes the session channels into `values` (which must still hold the previous frame's
// lap progress and delta). The notices of this frame, in order.
std::vector<SessionNotice> update_live_session(LiveSession& session,
                                               const model::SessionInput& input,
                                               std::span<double> values, double dt_s,
                                               double engine_ms, const EngineSettings& settings);

// Finalises the pending lap with the game's time (`game_time`) or its own estimate; appends
// LapCompleted, at most one track notice and the reference's notice to `notices`.
void complete_lap(LiveSession& session, bool game_time, double time_ms,
                  const EngineSettings& settings, std::vector<SessionNotice>& notices);

}  // namespace varnell_core::session::live
