// The session and reference commands: a new session on demand, the reference by mode or
// from a lap stored in "gt7.db", and the session's sectors.
#include <utility>

#include "engine/loop/engine_operations.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_lap_reads.h"

namespace varnell_core::engine::loop {
namespace {

void error_notice(EngineState& state, std::string key) {
  state.host->notice({events::Notice::Error{std::move(key), std::string()}});
}

// Wraps a single optional notice in the list that handle_session_events takes; without a notice
// nothing is handed over.
void hand_over(EngineState& state, std::optional<session::records::SessionNotice> notice) {
  if (!notice) return;
  std::vector<session::records::SessionNotice> notices;
  notices.push_back(std::move(*notice));
  handle_session_events(state, std::move(notices));
}

// The stored session, when the data directory's database opens and holds it and its
// context is the live one's.
bool stored_context_matches(const EngineState& state, const std::string& session_id) {
  // A missing directory, a database that does not open, a failed read and an unknown id all count
  // as no match, so the caller has one answer to deal with.
  if (!state.start.data_dir) return false;
  auto db = storage::db::open_database_in(*state.start.data_dir);
  if (!db) return false;
  auto stored = storage::db::load_session(*db, session_id);
  // The outer test catches a failed read, the inner one a session that is not in the database.
  if (!stored || !*stored) return false;
  return stored_session_matches(build_session_context(state.session, state.memory, state.game),
                                **stored);
}

// The lap's samples read on a connection of its own; none when it fails or has none.
std::optional<storage::laps::StoredLapSamples> stored_samples(
    const EngineState& state, const command::SetStoredReference& c) {
  // Call this only after stored_context_matches has returned true, which proves that the data
  // directory is set.
  auto db = storage::db::open_database_in(*state.start.data_dir);
  if (!db) return std::nullopt;
  auto read = storage::laps::load_lap_samples(*db, c.sessionId, {c.lap, c.timeMs, c.lapId});
  if (!read || !*read || (*read)->samples.empty()) return std::nullopt;
  return std::move(**read);
}

}  // namespace

// All three live keys must be present first, because two absent keys compare equal and would match
// sessions whose car or track is unknown.
bool stored_session_matches(const context::SessionContext& live,
                            const storage::db::StoredSession& stored) {
  if (!live.gameId || !live.carKey || !live.trackKey) return false;
  return stored.context.gameId == live.gameId && stored.context.carKey == live.carKey &&
         stored.context.trackKey == live.trackKey;
}

void reset_session_command(EngineState& state) {
  hand_over(state, session::live::reset_live_session(state.session, state.start.settings));
}

void set_reference_command(EngineState& state, const command::SetReference& c) {
  // The mode also goes into the start settings, which later session updates are given.
  state.start.settings.referenceMode = c.mode;
  std::optional<std::uint32_t> lap;
  if (c.lap) lap = static_cast<std::uint32_t>(*c.lap);
  hand_over(state, session::live::set_reference(state.session, c.mode, lap, c.lapId, c.timeMs));
  emit_session_event(state.published, state.session, *state.host, *state.env.clock);
}

// Checks the context, then the samples, then installs the reference. Each failure ends the command
// with a notice of its own, so the lap id is touched only after a successful install.
void set_stored_reference_command(EngineState& state, const command::SetStoredReference& c) {
  if (!stored_context_matches(state, c.sessionId)) {
    error_notice(state, "reference.incompatibleContext");
    return;
  }
  auto samples = stored_samples(state, c);
  if (!samples) {
    error_notice(state, "reference.noSamples");
    emit_session_event(state.published, state.session, *state.host, *state.env.clock);
    return;
  }
  // A time given in the command wins over the one read with the samples.
  const double time_ms = c.timeMs.value_or(samples->time_ms);
  auto installed =
      session::live::set_stored_reference(state.session, c.lap, time_ms, samples->samples);
  if (!installed) {
    error_notice(state, installed.error());
    emit_session_event(state.published, state.session, *state.host, *state.env.clock);
    return;
  }
  // Set before the session event goes out, so that the event is made from a reference that already
  // has its lap id.
  state.session.reference.lap_id = c.lapId;
  hand_over(state, std::move(installed).value());
  emit_session_event(state.published, state.session, *state.host, *state.env.clock);
}

// Names no track, unlike the library's sector command: the boundaries go to the session, and the
// tracks are sent again after the session event.
void set_sectors_command(EngineState& state, std::vector<double> boundaries) {
  session::live::set_session_sectors(state.session, std::move(boundaries), state.start.settings);
  emit_session_event(state.published, state.session, *state.host, *state.env.clock);
  publish_tracks(state.session, *state.host);
}

}  // namespace varnell_core::engine::loop
