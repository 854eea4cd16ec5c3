/*
 * Turns the pending lap into a finished one and lets the session react to it. complete_lap settles
 * the time, validity and analysis, appends the record, then runs track learning, the choice of
 * reference and the release of old samples. That order matters: a reference is built from a lap's
 * samples, so they may be dropped only after the choice. LapCompleted is queued first, but its
 * copies of samples and trace are filled in last.
 */
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/analyse_lap.h"
#include "session/live/live_session.h"

namespace varnell_core::session::live {

namespace {

constexpr double kMinLapMs = 5'000;
constexpr std::size_t kNewestKept = 12;

// The lap's recordings end at the game's time: samples always, the trace when the factor
// is a usable number.
void rescale_lap(LapRecord& record, double time_ms, double estimate_ms) {
  // An estimate of 90000 against a game time of 90900 gives 1.01, so a sample at 100 moves to 101.
  // The caller makes sure the estimate is above zero.
  const auto factor = static_cast<float>(time_ms / estimate_ms);
  if (record.samples)
    for (model::LapSample& x : *record.samples) x.t *= factor;
  if (record.trace && std::isfinite(factor) && factor > 0)
    for (float& t : record.trace->time) t *= factor;
}

// A copy of what the session shows of its track, so that the state before the learner ran can be
// compared with the state after it.
struct TrackView {
  std::string id;
  std::string name;
  bool probable = false;
  bool present = false;
  friend bool operator==(const TrackView&, const TrackView&) = default;
};

TrackView track_view(const LiveSession& s) {
  const track::geometry::TrackRecord* t = s.identified_track();
  if (!t) return {};
  return {t->id, t->name, s.probable(), true};
}

// Lap learning through the session's track learner: confirms, finds or learns the lap's
// track and merges the lap's surface marks into a confirmed one.
void learn_track(LiveSession& s, const LapRecord& record, const EngineSettings& settings,
                 std::vector<SessionNotice>& notices) {
  std::vector<track::geometry::Point> positions;
  // The learner hears of an invalid lap too, but with no positions.
  if (record.summary.valid && record.samples) {
    positions.reserve(record.samples->size());
    for (const model::LapSample& x : *record.samples) positions.push_back({x.x, x.z});
  }
  const TrackView before = track_view(s);
  const auto event = s.track_learner->on_lap_completed({record.summary.valid, positions});
  const TrackView after = track_view(s);
  if (event) {
    if (event->kind == track::learning::TrackEvent::Kind::Learned)
      notices.push_back(TrackLearned{event->track_id, event->name});
    else
      notices.push_back(TrackIdentified{event->track_id, event->name, event->probable});
  }
  if (after == before) return;
  if (!after.present) {
    s.track_line.reset();
    ++s.change_counter;
  } else if (after.id != before.id) {
    // A different track needs its own boundaries and line; attaching it also moves the change
    // counter.
    attach_session_track(s, settings.defaultSectors);
  } else {
    // Same track with a new name or probable flag: the line and boundaries still hold, only the
    // snapshot changes.
    ++s.change_counter;
  }
}

// Drops the samples of every lap except the fastest valid one that still has them, the reference
// lap, the selected lap and the newest twelve. Laps are matched by number and time together; a
// selection without a time keeps each lap of that number.
void release_samples(LiveSession& s) {
  const LapRecord* best = nullptr;
  for (const LapRecord& r : s.laps)
    if (r.summary.valid && r.samples && (!best || r.summary.timeMs < best->summary.timeMs))
      best = &r;
  const std::optional<ReferenceLap>& reference = s.reference.lap;
  const auto& selected = s.reference.selected_lap;
  const std::size_t n = s.laps.size();
  std::vector<bool> keep(n, false);
  for (std::size_t j = 0; j < n; ++j) {
    const LapSummary& l = s.laps[j].summary;
    // Adding instead of subtracting avoids unsigned wrap-around with fewer than 12 laps. With 15
    // laps, indexes 3 to 14 count as newest.
    const bool newest = j + kNewestKept >= n;
    bool k =
        best && l.number == best->summary.number && same_lap_time(l.timeMs, best->summary.timeMs);
    k = k ||
        (reference && l.number == reference->lap && same_lap_time(l.timeMs, reference->time_ms));
    // The sign is tested before the cast, which would turn a negative number into a large one.
    if (selected && l.number >= 0 && static_cast<std::uint32_t>(l.number) == selected->number)
      k = k || !selected->time_ms || same_lap_time(l.timeMs, *selected->time_ms) || newest;
    else
      k = k || newest;
    keep[j] = k;
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (keep[j]) continue;
    s.laps[j].samples.reset();
    s.laps[j].summary.hasSamples = false;
  }
}

}  // namespace

void complete_lap(LiveSession& s, bool game_time, double time_ms, const EngineSettings& settings,
                  std::vector<SessionNotice>& notices) {
  if (!s.pending_lap) return;
  PendingLap pending = std::move(*s.pending_lap);
  s.pending_lap.reset();
  LapRecord& record = pending.record;
  LapSummary& lap = record.summary;

  const double estimate = lap.timeMs;
  const double t = game_time ? time_ms : estimate;
  if (game_time && estimate > 0) rescale_lap(record, t, estimate);
  lap.timeMs = t;
  lap.estimated = !game_time;
  // Judged on the final time, and only for a lap still valid, so an earlier reason is not
  // overwritten.
  if (lap.valid && t < kMinLapMs) {
    lap.valid = false;
    lap.invalidReason = "too short";
  }
  if (record.trace) {
    record.analysis = analysis::analyse_lap(*record.trace, lap.number, t, lap.valid, lap.fuelUsed);
    record.analysis->lapId = lap.lapId;
  }
  // Runs before the new lap is added, so at most the two newest laps hold a trace afterwards.
  if (s.laps.size() >= 2)
    for (std::size_t j = 0; j + 1 < s.laps.size(); ++j) s.laps[j].trace.reset();

  s.laps.push_back(std::move(record));
  // `record` and `lap` are moved from now on. This reference holds only while nothing adds to or
  // removes from the lap list.
  const LapRecord& added = s.laps.back();
  // An index, because later notices can make the vector reallocate.
  const std::size_t completed = notices.size();
  notices.push_back(LapCompleted{added.summary, s.session_id});
  learn_track(s, added, settings, notices);

  if (auto notice = select_reference(s, settings.referenceMode)) notices.push_back(*notice);
  release_samples(s);
  // The writer's copies, once the session has settled what it keeps of the lap.
  LapCompleted& notice = std::get<LapCompleted>(notices[completed]);
  notice.samples = added.samples;
  if (added.trace && added.analysis) notice.detail.emplace(*added.trace, *added.analysis);
  ++s.change_counter;
}

}  // namespace varnell_core::session::live
