/*
 * Advances one live session by one frame of game input and returns the notices that frame caused.
 * The entry function runs the steps in a fixed order over one shared LiveSession: changes of
 * session key and car come first because they may reset it, then lap changes, relocation and
 * rewind settle which lap is running, and only then is the frame added to that lap. A finished lap
 * is held in pending_lap until the game reports its time or the wait runs out. The channels are
 * written near the end, from the state the steps left behind.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include "normalized/channel_ids.h"
#include "session/live/live_session.h"
#include "session/live/session_channels.h"
#include "util/uuid.h"

namespace varnell_core::session::live {

namespace {

using normalized::channel_index;
using track::geometry::Point;

constexpr double kFreshTimingMs = 500;
constexpr double kPartialStartMs = 1'500;  // a lap joined later than this is partial
// Serves twice: how long a closed lap waits for the game's time, and how far the game's timer may
// run ahead of a new lap before it is taken as still showing the old one.
constexpr double kGameTimerLagMs = 2'000;
constexpr double kRelocateAfterMs = 2'000;
constexpr double kRelocateDistanceM = 30;
constexpr double kRewindMarginMs = 300;
constexpr double kRefuelRise = 0.5;
constexpr double kDriftShare = 0.35;
constexpr double kDriftSpeed = 10;  // m/s
constexpr double kDriftSlipDeg = 25;
constexpr double kFullThrottle = 0.98;  // pedal fractions
constexpr double kPedalOff = 0.02;

// When cur_valid is false, cur stays 0, which looks like a lap that has just begun, so check
// cur_valid before trusting it.
struct Frame {
  FrameTerms terms;
  bool cur_valid = false;
  double cur = 0;
  std::optional<Point> position;
  std::optional<double> fuel;  // the current fuel level, when a number
};

// Must run before the frame's timing sample is stored at the end of the update, since new_sample
// compares against the previous one. A missing age counts as fresh, a NaN or infinite one does
// not.
Frame frame_terms(const LiveSession& s, const model::SessionInput& in) {
  Frame f;
  f.terms.fresh = !in.timing_age_ms ||
                  (std::isfinite(*in.timing_age_ms) && *in.timing_age_ms <= kFreshTimingMs);
  f.terms.driving = in.on_track && !in.paused && !in.loading && f.terms.fresh;
  f.terms.counting = f.terms.driving && in.lap_count > 0;
  // Without a sample id there is nothing to compare, so every such frame counts as new.
  f.terms.new_sample =
      !in.timing_sample || !s.last_timing_sample || *s.last_timing_sample != *in.timing_sample;
  f.cur_valid = in.current_lap_ms && *in.current_lap_ms >= 0;
  if (f.cur_valid) f.cur = *in.current_lap_ms;
  // Keeps the first and third coordinates; the second plays no part in the distances measured
  // here.
  if (in.position) f.position = Point{(*in.position)[0], (*in.position)[2]};
  if (std::isfinite(in.fuel_level)) f.fuel = in.fuel_level;
  return f;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct PedalShares {
  bool full_throttle = false;
  bool braking = false;
  bool coasting = false;
};

// Works on pedal bytes from 0 to 255. Full throttle starts at 250 (250/255 = 0.980), and a pedal
// counts as released up to 5 (5/255 = 0.0196) and as pressed from 6 (0.0235).
PedalShares pedals(std::uint8_t throttle, std::uint8_t brake) {
  const double t = throttle / 255.0;
  const double b = brake / 255.0;
  return {t >= kFullThrottle, b > kPedalOff, t < kPedalOff && b <= kPedalOff};
}

// A frame without a key leaves the session running. The first key resets the session too, but only
// a change from one key to another tells the track learner and drops the track line.
void session_key_step(LiveSession& s, const model::SessionInput& in, const EngineSettings& settings,
                      std::vector<SessionNotice>& notices, bool& reset) {
  if (!in.session_key || s.session_key == in.session_key) return;
  if (s.session_key) {
    s.track_learner->session_key_changed();
    s.track_line.reset();
  }
  s.session_key = in.session_key;
  notices.push_back(reset_live_session(s, settings));
  reset = true;
}

// Code 0 means no car is reported and changes nothing. The first car joins the running session
// without a reset; a different one later starts the session over.
void car_step(LiveSession& s, const model::SessionInput& in, const EngineSettings& settings,
              std::vector<SessionNotice>& notices, bool reset_this_frame) {
  if (in.car_code == 0) return;
  const auto code = static_cast<std::uint32_t>(in.car_code);
  if (!s.car_known) {
    s.car_known = true;
    s.car_code = code;
    // The session that started in this very frame is announced once, with its car.
    if (!reset_this_frame) {
      notices.push_back(SessionStarted{s.session_id, code});
      return;
    }
    for (SessionNotice& n : notices)
      if (auto* started = std::get_if<SessionStarted>(&n)) started->carCode = code;
  } else if (code != s.car_code) {
    s.car_code = code;
    if (!reset_this_frame) notices.push_back(reset_live_session(s, settings));
  }
}

// Loading wins over paused, and paused over waiting. The learner hears of loading once, on the
// change into it, because an unchanged state returns early.
void state_step(LiveSession& s, const model::SessionInput& in) {
  SessionState next;
  if (in.loading)
    next = SessionState::Loading;
  else if (!in.on_track || in.paused)
    next = in.paused ? SessionState::Paused : SessionState::Waiting;
  else
    next = in.lap_count > 0 ? SessionState::LapRunning : SessionState::OnTrack;
  if (next == s.state) return;
  if (next == SessionState::Loading) s.track_learner->loading_started();
  s.state = next;
  ++s.change_counter;
}

// Packs the running lap into a record, parks it as pending and starts the next lap. Samples and
// trace must be taken out before begin_lap starts the lap over.
void close_lap(LiveSession& s, const model::SessionInput& in, const Frame& f, double engine_ms,
               const EngineSettings& settings, std::vector<SessionNotice>& notices) {
  RunningLap& lap = s.lap;
  // At least 1, so a lap without driving frames gives shares of 0 instead of dividing by zero.
  const double n = static_cast<double>(std::max<std::uint64_t>(lap.driving_frames, 1));
  LapSummary summary;
  // Metres over seconds: 5000 m in 100 000 ms gives 50 m/s.
  summary.avgSpeed = lap.elapsed_ms > 0 ? lap.distance_m / (lap.elapsed_ms / 1000) : 0;
  // Fuel used stays unset after refuelling, without a tank capacity, or when the level ended above
  // the start; a NaN level fails the comparison and leaves it unset too. From 40 down to 37.5
  // gives 2.5.
  if (lap.fuel_at_start && in.fuel_capacity > 0 && !lap.refuelled &&
      *lap.fuel_at_start >= in.fuel_level)
    summary.fuelUsed = *lap.fuel_at_start - in.fuel_level;
  summary.drift = lap.driving_frames > 0 &&
                  static_cast<double>(lap.drift_frames) / static_cast<double>(lap.driving_frames) >=
                      kDriftShare;
  // Only one reason is kept, the first that applies; a lap with none is valid.
  if (lap.partial)
    summary.invalidReason = "partial lap";
  else if (lap.invalidated_by_game)
    summary.invalidReason = "invalidated by the game";
  else if (summary.drift)
    summary.invalidReason = "drift";
  summary.valid = !summary.invalidReason;
  summary.sectorTimes = s.sector_tracker.finish_sector_lap(lap.elapsed_ms, summary.valid);

  LapRecord record;
  std::vector<model::LapSample> samples = std::exchange(lap.samples, {});
  record.trace = lap.trace_recorder.take_lap_trace();
  summary.lapId = util::new_uuid_v4();
  // Still the finished lap's number, because lap_detection_step stores the new count only after
  // this call.
  summary.number = s.last_lap_count;
  summary.timeMs = lap.elapsed_ms;
  summary.estimated = true;
  summary.maxSpeed = lap.max_speed;
  summary.fullThrottlePct = static_cast<double>(lap.full_throttle_frames) / n * 100;
  summary.brakingPct = static_cast<double>(lap.braking_frames) / n * 100;
  summary.coastingPct = static_cast<double>(lap.coasting_frames) / n * 100;
  summary.offTrackEvents = lap.off_track_events;
  summary.rewinds = lap.rewinds;
  summary.hasSamples = !samples.empty();
  summary.hasTrace = record.trace.has_value();
  record.summary = std::move(summary);
  if (!samples.empty()) record.samples = std::move(samples);

  // There is one pending slot, so a lap still waiting is completed now without a game time rather
  // than overwritten.
  if (s.pending_lap) complete_lap(s, false, 0, settings, notices);
  // last_game_lap_ms is the value from the previous frame. If the game changes its last lap time
  // together with the lap count, finalise_pending_step sees the difference in this same frame.
  s.pending_lap = PendingLap{std::move(record), engine_ms, s.last_game_lap_ms};
  begin_lap(s, f.fuel, /*partial=*/false);
  s.awaiting_game_timer = true;
}

// Decides what a changed lap count means. From 4 to 5 closes lap 4, and from 0 to 1 starts a full
// lap. Other jumps, such as 4 to 6 or 4 to 1, start a new lap without recording the running one.
// Stale frames are ignored, so their count is compared when fresh data returns.
void lap_detection_step(LiveSession& s, const model::SessionInput& in, const Frame& f,
                        double engine_ms, const EngineSettings& settings,
                        std::vector<SessionNotice>& notices) {
  if (!f.terms.fresh) return;
  if (!s.lap_count_seen) {
    s.lap_count_seen = true;
    s.last_lap_count = in.lap_count;
    // Joining with the timer at 900 ms still counts as a full lap; at 20 000 ms, or without a
    // timer, the lap is partial.
    begin_lap(s, f.fuel, !f.cur_valid || f.cur >= kPartialStartMs);
    s.last_game_lap_ms = in.last_lap_ms;
    return;
  }
  if (in.lap_count == s.last_lap_count) return;
  if (s.last_lap_count > 0 && in.lap_count == s.last_lap_count + 1) {
    close_lap(s, in, f, engine_ms, settings, notices);
  } else if (s.last_lap_count == 0 && in.lap_count == 1) {
    begin_lap(s, f.fuel, /*partial=*/false);
    s.awaiting_game_timer = true;
  } else {
    // After a jump the pending lap is dropped, so a later game time cannot be credited to it.
    s.pending_lap.reset();
    begin_lap(s, f.fuel, f.cur >= kPartialStartMs || in.lap_count != 1 || !f.cur_valid);
  }
  s.last_lap_count = in.lap_count;
  ++s.change_counter;
}

// Tries three sources in order: an official time carrying the pending lap's number, a changed last
// lap time unless the game's laps must be identified, and finally the tracker's own time after
// 2000 ms. A lap time equal to the one before shows no change, so without an official time such a
// lap ends by the wait.
void finalise_pending_step(LiveSession& s, const model::SessionInput& in, double engine_ms,
                           const EngineSettings& settings, std::vector<SessionNotice>& notices) {
  if (s.pending_lap) {
    const PendingLap& p = *s.pending_lap;
    const auto& official = in.official_last_lap;
    if (official && std::isfinite(official->second) && official->second > 0 &&
        official->first == p.record.summary.number) {
      complete_lap(s, true, official->second, settings, notices);
    } else if (!in.official_lap_identity_required && in.last_lap_ms > 0 &&
               in.last_lap_ms != p.game_lap_ms_before) {
      complete_lap(s, true, in.last_lap_ms, settings, notices);
    } else if (engine_ms - p.closed_at_ms >= kGameTimerLagMs) {
      complete_lap(s, false, 0, settings, notices);
    }
  }
  // Kept current even with nothing pending, because the next close_lap uses it as the value to
  // compare against.
  s.last_game_lap_ms = in.last_lap_ms;
}

// Detects a car put back elsewhere. Leaving the track on an unchanged lap, without pause or
// loading, notes the time; the next counting frame compares time and place. Away 3 s and back 50 m
// off starts a partial lap, while 10 m off lets the lap continue.
void relocation_steps(LiveSession& s, const model::SessionInput& in, const Frame& f,
                      double engine_ms) {
  if (in.lap_count > 0 && !in.on_track && !in.paused && !in.loading && s.lap_count_seen &&
      in.lap_count == s.last_lap_count && s.last_position && !s.left_track_since_ms)
    s.left_track_since_ms = engine_ms;
  if (!f.terms.counting) return;
  // Without a position the jump cannot be measured, so the absence is forgotten.
  if (!f.position) {
    s.left_track_since_ms.reset();
    return;
  }
  if (s.left_track_since_ms && s.last_position &&
      engine_ms - *s.left_track_since_ms >= kRelocateAfterMs &&
      distance(*s.last_position, *f.position) >= kRelocateDistanceM) {
    begin_lap(s, f.fuel, /*partial=*/true);
    // Makes accumulate_step count time from the frame length and keeps rewind_step away from this
    // lap, as the game's timer no longer matches it.
    s.lap.relocated = true;
    ++s.change_counter;
  }
  s.left_track_since_ms.reset();
  s.last_position = f.position;
}

// The lap goes back to `cur`: what was recorded after it is dropped and the lap's counts
// are taken again from the samples that remain.
void cut_lap_back(LiveSession& s, double cur) {
  RunningLap& lap = s.lap;
  const std::size_t before = lap.samples.size();
  // A sample exactly at the cut time is kept.
  std::erase_if(lap.samples,
                [cur](const model::LapSample& x) { return static_cast<double>(x.t) > cur; });
  const std::size_t kept = lap.samples.size();
  lap.distance_m = kept ? static_cast<double>(lap.samples.back().dist) : 0;
  lap.trace_recorder.cut_back(cur);
  s.sector_tracker.rewind_sector_lap(cur);
  // Samples do not store drift, so its count is scaled by the share of samples kept: 50 drift
  // frames with 600 of 1000 samples left become 30.
  const double drift = std::round(static_cast<double>(kept) * lap.drift_frames /
                                  static_cast<double>(std::max<std::size_t>(before, 1)));
  lap.drift_frames = static_cast<std::uint32_t>(
      std::clamp(drift, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
  lap.full_throttle_frames = lap.braking_frames = lap.coasting_frames = 0;
  lap.max_speed = 0;
  for (const model::LapSample& x : lap.samples) {
    const PedalShares p = pedals(x.throttle, x.brake);
    lap.full_throttle_frames += p.full_throttle;
    lap.braking_frames += p.braking;
    lap.coasting_frames += p.coasting;
    if (std::isfinite(x.speed)) lap.max_speed = std::max(lap.max_speed, double{x.speed});
  }
  // The pedal counts above now come from samples, so their divisor must be the sample count as
  // well, or the percentages in close_lap would be off.
  lap.driving_frames = kept;
  s.live_delta = LiveDelta{};
  s.last_line_distance.reset();
  s.last_progress.reset();
  // Must match the game's timer again, otherwise rewind_step would see the same gap on the next
  // frame and cut once more.
  lap.elapsed_ms = cur;
  ++lap.rewinds;
}

// A rewind is a game timer more than 300 ms behind the lap. With the lap at 62 000 ms, a timer of
// 40 000 cuts the lap back, 800 restarts it as a full lap, and 61 800 is ignored. While the new
// lap's timer is awaited the check is off.
void rewind_step(LiveSession& s, const Frame& f) {
  if (!f.terms.counting || s.awaiting_game_timer || s.lap.relocated || !f.cur_valid ||
      !(s.lap.elapsed_ms > f.cur + kRewindMarginMs))
    return;
  if (f.cur < kPartialStartMs) {
    s.pending_lap.reset();
    begin_lap(s, f.fuel, /*partial=*/false);
  } else {
    cut_lap_back(s, f.cur);
  }
  ++s.change_counter;
}

// Called only on counting frames, after the lap steps, so the frame is added to the lap it belongs
// to.
void accumulate_step(LiveSession& s, const model::SessionInput& in, std::span<const double> values,
                     const Frame& f, double dt_s) {
  RunningLap& lap = s.lap;
  if (in.body_slip_deg && in.speed >= kDriftSpeed && std::abs(*in.body_slip_deg) >= kDriftSlipDeg)
    ++lap.drift_frames;

  // Normally the lap time is the game's timer. Just after a lap change that timer may still show
  // the old lap: with 16 ms elapsed and a timer of 95 000, the frame length is added instead, and
  // once it reads 120 it is adopted and the waiting ends.
  if (lap.relocated || !f.cur_valid) {
    lap.elapsed_ms += 1000 * dt_s;
  } else if (s.awaiting_game_timer && f.cur > lap.elapsed_ms + kGameTimerLagMs) {
    lap.elapsed_ms += 1000 * dt_s;
  } else {
    s.awaiting_game_timer = false;
    lap.elapsed_ms = f.cur;
  }

  // A game without a speed (NaN) adds no distance rather than poisoning the lap's.
  if (std::isfinite(in.speed)) {
    lap.distance_m += in.speed * dt_s;
    lap.max_speed = std::max(lap.max_speed, double{in.speed});
  }

  // Only a rise of more than 0.5 above the starting level marks refuelling: from 30, a level of
  // 30.4 does not, 30.6 does.
  if (!lap.fuel_at_start)
    lap.fuel_at_start = in.fuel_level;
  else if (in.fuel_level > *lap.fuel_at_start + kRefuelRise)
    lap.refuelled = true;

  ++lap.driving_frames;
  const PedalShares p = pedals(in.throttle, in.brake);
  lap.full_throttle_frames += p.full_throttle;
  lap.braking_frames += p.braking;
  lap.coasting_frames += p.coasting;

  const bool off_track = values[channel_index("alerts.offTrackSurface")] == 1;
  // Counts the moment of leaving, so a long stay off the track is one event.
  if (off_track && !lap.off_track_active) ++lap.off_track_events;
  lap.off_track_active = off_track;

  // A repeated timing sample adds no lap sample. At the limit, sampling stops while the lap's
  // totals keep growing.
  if (in.position && f.terms.new_sample && lap.samples.size() < kMaxLapSamples) {
    // Filled in place: a sample built aside and copied in is read back in 16-byte pieces
    // over the narrower stores that made it, each a stalled load.
    model::LapSample& x = lap.samples.emplace_back();
    if (in.lap_fraction && in.prefer_lap_fraction)
      x.lap_fraction = static_cast<float>(*in.lap_fraction);
    x.t = static_cast<float>(lap.elapsed_ms);
    x.x = (*in.position)[0];
    x.y = (*in.position)[1];
    x.z = (*in.position)[2];
    x.speed = in.speed;
    x.rpm = in.rpm;
    x.fuel = in.fuel_level;
    x.tyre_temp = in.tyre_temp;
    x.dist = static_cast<float>(lap.distance_m);
    x.off_track = off_track;
    x.gear = in.gear;
    x.throttle = in.throttle;
    x.brake = in.brake;
  }
}

// Runs on every frame, but identification is allowed only while driving. An identified track is
// announced and then attached to the session.
void track_step(LiveSession& s, const model::SessionInput& in, std::span<const double> values,
                const Frame& f, const EngineSettings& settings,
                std::vector<SessionNotice>& notices) {
  track::learning::TrackFrameInput t;
  t.position = f.position;
  // Surface marks are collected only on counting frames.
  if (f.terms.counting)
    t.surfaces = {values[channel_index("surface.fl")], values[channel_index("surface.fr")],
                  values[channel_index("surface.rl")], values[channel_index("surface.rr")]};
  t.wheel_frame = in.wheel_frame;
  t.hint = in.track_hint;
  t.identification_allowed = f.terms.driving;
  const auto event = s.track_learner->on_frame(t);
  if (!event) return;
  notices.push_back(TrackIdentified{event->track_id, event->name, event->probable});
  attach_session_track(s, settings.defaultSectors);
}

}  // namespace

std::vector<SessionNotice> update_live_session(LiveSession& s, const model::SessionInput& in,
                                               std::span<double> values, double dt_s,
                                               double engine_ms, const EngineSettings& settings) {
  std::vector<SessionNotice> notices;
  // The steps index values by channel, so a span that is too short ends the update before anything
  // in the session changes.
  if (values.size() < normalized::kChannelCount) return notices;
  // Several steps may change the snapshot in one frame; the counter moves once for them.
  const std::uint64_t counter_before = s.change_counter;
  bool reset = false;
  session_key_step(s, in, settings, notices, reset);
  car_step(s, in, settings, notices, reset);
  state_step(s, in);
  const Frame f = frame_terms(s, in);
  lap_detection_step(s, in, f, engine_ms, settings, notices);
  // Placed after lap detection so the mark lands on the lap now running, not on the one this frame
  // closed.
  if (f.terms.driving && in.lap_invalid) s.lap.invalidated_by_game = true;
  finalise_pending_step(s, in, engine_ms, settings, notices);
  relocation_steps(s, in, f, engine_ms);
  rewind_step(s, f);
  if (f.terms.counting) accumulate_step(s, in, values, f, dt_s);
  track_step(s, in, values, f, settings, notices);

  // A counting frame without a new timing sample keeps the previous frame's reading.
  std::optional<DeltaReading> reading;
  if (!f.terms.counting || f.terms.new_sample)
    reading = live_delta_step(s, in, f.terms.counting, engine_ms);
  write_session_channels(s, in, values, f.terms, reading, settings);
  // Stored only from fresh frames and only after its last use, since new_sample depends on the
  // previous value.
  if (f.terms.fresh) s.last_timing_sample = in.timing_sample;
  // Comes after write_session_channels so that the trace point carries this frame's channel
  // values.
  if (f.terms.counting)
    s.lap.trace_recorder.push_trace_point(s.lap.elapsed_ms, s.lap.distance_m, values);
  if (s.change_counter != counter_before) s.change_counter = counter_before + 1;
  return notices;
}

}  // namespace varnell_core::session::live
