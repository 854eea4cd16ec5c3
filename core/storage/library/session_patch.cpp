/*
 * Applies a partial edit to a stored session: a field present in the patch replaces the stored
 * value, an absent one leaves it. The session is loaded, changed in memory and written back with
 * one UPDATE, all in one transaction. Edits that touch the context take a separate path with
 * conditions of its own, and a refusal there returns before the UPDATE, so the plain fields of the
 * same patch are not saved either.
 */
#include "storage/library/session_patch.h"

#include <utility>

#include "json/record_form.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::storage::library {

// The database layer these features are written against.
using namespace db;

namespace {

using context::SessionContext;

// Ties each JSON key to the member it fills and the reader that converts it. A new patch field
// needs an entry here and handling in apply_session_patch.
constexpr json::RecordForm kSessionPatchForm{
    "struct SessionPatch",
    json::kOpenRecord,
    json::field("title", &SessionPatch::title, json::as_string),
    json::field("notes", &SessionPatch::notes, json::as_string),
    json::field("favorite", &SessionPatch::favorite, json::as_bool),
    json::field("excludedFromStats", &SessionPatch::excludedFromStats, json::as_bool),
    json::field("contextSessionId", &SessionPatch::contextSessionId, json::as_string),
    json::field("gameId", &SessionPatch::gameId, model::read_game_id),
    json::field("carName", &SessionPatch::carName, json::as_string),
    json::field("trackName", &SessionPatch::trackName, json::as_string),
    json::field("sessionType", &SessionPatch::sessionType, context::read_session_type)};

constexpr std::string_view kGt7ManualTrack = "gt7:track:manual:";
constexpr std::string_view kUnknownTrack = "Unknown Track";

// Drops control characters, tab and carriage return included, but keeps the line feed: U+0085
// goes, U+00A0 stays.
bool keeps(char32_t c) { return c == U'\n' || !(c < 0x20 || (c >= 0x7F && c <= 0x9F)); }

// The length limit applies before the trim, so leading spaces use up part of it. A name of spaces
// alone becomes empty.
std::string clean_name(std::string_view text) {
  return std::string(util::trim_white_space(sanitize_metadata_text(text, kMaxNameChars)));
}

// Tests only that the three values are present; a missing session type does not matter.
bool complete(const SessionContext& c) { return c.gameId && c.carKey && c.trackKey; }

// Step 5 of the edit: a context built by hand from the game and the session's names. Keys
// the user did not touch stay when the game stays.
SessionContext associated_context(const db::StoredSession& session, model::GameId game,
                                  const SessionPatch& patch) {
  // The session's names must already hold the patched values here, since the keys are derived from
  // them.
  const SessionContext& current = session.context;
  // A session without a stored game never counts as the same game, so none of its keys are kept.
  const bool same_game = current.gameId && *current.gameId == game;
  const SessionContext derived =
      context::telemetry_context(game, 0, session.carName, session.trackName, std::nullopt);
  SessionContext fresh;
  fresh.gameId = game;
  // With the same game and only a track name patched, the car key stays and the track key is built
  // anew.
  fresh.carKey = same_game && !patch.carName ? current.carKey : derived.carKey;
  // For Gt7 the key comes from the lower-cased name: "Deep Forest" gives "gt7:track:manual:deep
  // forest". An empty or unknown track name leaves the key unset.
  if (same_game && !patch.trackName)
    fresh.trackKey = current.trackKey;
  else if (game != model::GameId::Gt7)
    fresh.trackKey = derived.trackKey;
  else if (!session.trackName.empty() && session.trackName != kUnknownTrack)
    fresh.trackKey = std::string(kGt7ManualTrack) + util::to_lower(session.trackName);
  // The session type survives even a change of game.
  fresh.sessionType = current.sessionType;
  fresh.fuelUnit = derived.fuelUnit;
  fresh.contextOrigin = derived.contextOrigin;
  return fresh;
}

// Steps 3 to 7 on the loaded session: the new context, car name and track name.
DbStatus change_context(db::Connection& db, db::StoredSession& session, const SessionPatch& patch) {
  if (session.status == db::kStatusOpen)
    return fail(DbError::refused("end the live session before changing its context"));
  // A reference session takes precedence: game, car and track names in the same patch are then
  // ignored.
  if (patch.contextSessionId) {
    VARNELL_ASSIGN_OR_RETURN(
        auto reference,
        found_or_refused(load_session(db, *patch.contextSessionId), "reference session not found"));
    // Checked before anything is copied, so an incomplete context does not replace the current
    // one.
    if (!complete(reference.context)) return fail(DbError::refused("reference context is unknown"));
    session.context = std::move(reference.context);
    session.carName = std::move(reference.carName);
    session.trackName = std::move(reference.trackName);
  } else if (patch.gameId || patch.carName || patch.trackName) {
    const auto game = patch.gameId ? patch.gameId : session.context.gameId;
    if (!game) return fail(DbError::refused("choose a game before associating a car or track"));
    // Both names are set before associated_context reads them from the session.
    if (patch.carName) session.carName = clean_name(*patch.carName);
    if (patch.trackName) session.trackName = clean_name(*patch.trackName);
    session.context = associated_context(session, *game, patch);
  }
  // Comes after both branches, so an explicit type wins over the one copied from a reference or
  // kept from before.
  if (patch.sessionType) session.context.sessionType = *patch.sessionType;
  // Overwrites the origin that came with a reference or a derived context.
  session.context.contextOrigin = std::string(context::kOriginManual);
  return db_ok();
}

}  // namespace

std::string sanitize_metadata_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t kept = 0;
  for (char32_t c : util::decode_utf8(text)) {
    // The limit counts code points, not bytes, and dropped characters do not count: with a limit
    // of 3, "a", tab, "bcd" gives "abc".
    if (kept == max_chars) break;
    if (!keeps(c)) continue;
    util::append_utf8(out, c);
    ++kept;
  }
  return out;
}

SessionPatch read_session_patch(const json::Node& node) { return kSessionPatchForm(node); }

DbResult<db::StoredSession> apply_session_patch(db::Connection& db, std::string_view id,
                                                const SessionPatch& patch) {
  // IMMEDIATE: the edit reads the row and then writes it; a deferred transaction would fail
  // at the write whenever the session writer committed in between.
  VARNELL_ASSIGN_OR_RETURN(auto tx, Transaction::begin_immediate(db));
  VARNELL_ASSIGN_OR_RETURN(StoredSession session,
                           found_or_refused(load_session(db, id), "session not found"));

  if (patch.title)
    session.title =
        std::string(util::trim_white_space(sanitize_metadata_text(*patch.title, kMaxTitleChars)));
  // Unlike the title, notes keep their leading and trailing white space.
  if (patch.notes) session.notes = sanitize_metadata_text(*patch.notes, kMaxNotesChars);
  if (patch.favorite) session.favorite = *patch.favorite;
  if (patch.excludedFromStats) session.excludedFromStats = *patch.excludedFromStats;
  if (patch.changes_context()) VARNELL_TRY(change_context(db, session, patch));

  // Writes every editable column, patched or not; the values still match the row because it was
  // loaded under this transaction's write lock.
  VARNELL_TRY(db.execute(
      "UPDATE sessions SET title=?2,notes=?3,favorite=?4,excluded_from_stats=?5,context=?6,"
      "car_name=?7,track_name=?8 WHERE id=?1",
      id, session.title, session.notes, std::int64_t{session.favorite},
      std::int64_t{session.excludedFromStats}, context::serialize_session_context(session.context),
      session.carName, session.trackName));
  VARNELL_TRY(tx.commit());
  // Returns the session as edited in memory, with cleaned texts, without reading the row again.
  return session;
}

}  // namespace varnell_core::storage::library
