/*
 * Checks, stores, lists and serializes the references a user keeps. Creating one runs its checks
 * on the name, context, summary and samples before it takes the write lock, then renames the lap's
 * existing reference or inserts a new one. Creating and renaming both end by reading the joined
 * row back inside the transaction, so the caller receives what the database now holds. Listing
 * uses the same select and row reader, which keeps the three answers alike.
 */
#include "storage/references/reference_laps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "json/optional.h"
#include "session/records/lap_summary.h"
#include "storage/db/row_reader.h"
#include "storage/samples/samples_blob.h"
#include "util/clock.h"
#include "util/unicode.h"
#include "util/uuid.h"
#include "util/words.h"

namespace varnell_core::storage::references {

// The database layer these features are written against.
using namespace db;

namespace {

// Counted in decoded characters, not bytes: 120 letters of two bytes each take 240 bytes and still
// pass.
constexpr std::size_t kMaxNameCharacters = 120;

bool has_control(std::string_view text) {
  return std::ranges::any_of(util::decode_utf8(text), util::is_control_char);
}

// Both keys must carry the prefix of the context's own game. For a game id written as "g" the car
// key has to begin with "g:car:" and the track key with "g:track:", so a key that belongs to
// another game makes the context incomplete.
bool context_is_complete(const context::SessionContext& context) {
  if (!context.gameId) return false;
  const std::string game(model::game_id_str(*context.gameId));
  return context_key_is_known(context.carKey, game + ":car:", {"unknown", "unknown car"}) &&
         context_key_is_known(context.trackKey, game + ":track:", {"unknown", "unknown track"});
}

// Rewinds and drift do not count here, unlike in the ranking outbox. The finite test keeps out
// positive infinity, which is above 0.
bool is_official_valid(const session::records::LapSummary& lap) {
  return lap.valid && !lap.estimated && !lap.invalidReason && std::isfinite(lap.timeMs) &&
         lap.timeMs > 0;
}

// Decodes the whole blob although the result is dropped, because the count in its header alone
// would not show that records are missing. A blob that decodes to zero samples is refused as well.
bool samples_usable(const std::optional<db::Blob>& blob) {
  if (!blob) return false;
  auto samples = samples::decode_lap_samples(*blob);
  return samples && !samples->empty();
}

// Shared by creating and renaming; both bind the id first and the name second. An id that matches
// no row changes nothing and raises no error.
constexpr std::string_view kRenameSql = "UPDATE saved_reference_laps SET name=?2 WHERE id=?1";

// The lap's context, summary and samples, read before any write.
struct LapToSave {
  std::string context;
  std::string data;
  std::optional<db::Blob> samples;
};

DbResult<LapToSave> read_lap_to_save(db::Connection& db, std::string_view session_id,
                                     std::string_view lap_id) {
  VARNELL_ASSIGN_OR_RETURN(auto statement,
                           db.prepare("SELECT s.context,l.data,l.samples\n"
                                      "FROM sessions s JOIN stored_laps l ON l.session_id=s.id\n"
                                      "WHERE s.id=?1 AND l.lap_id=?2"));
  VARNELL_TRY(statement.bind_all(session_id, lap_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
  // The join yields a row only when the session and the lap both exist, so this one refusal covers
  // either being absent.
  if (!row) return fail(DbError::refused("stored lap not found"));
  LapToSave out;
  // The targets are filled by position from column 0, so their order must follow the SELECT above.
  VARNELL_TRY(db::read_columns(statement, 0, out.context, out.data, out.samples));
  return out;
}

// Reads the reference back inside the open transaction and commits.
DbResult<SavedReferenceLap> read_back_and_commit(db::Connection& db, db::Transaction& transaction,
                                                 std::string_view id) {
  // The read comes before the commit, so when it fails the function returns with the transaction
  // uncommitted and the write is not kept.
  VARNELL_ASSIGN_OR_RETURN(auto reference, load_saved_reference(db, id));
  VARNELL_TRY(transaction.commit());
  return reference;
}

}  // namespace

Result<std::string> check_reference_name(std::string_view name) {
  if (has_control(name)) return fail(std::string(kReferenceNameRule));
  const std::string_view trimmed = util::trim_white_space(name);
  // The length is taken after trimming: 118 characters with five spaces in front make 123 as
  // given, and pass as 118.
  const std::size_t characters = util::decode_utf8(trimmed).size();
  if (characters < 1 || characters > kMaxNameCharacters)
    return fail(std::string(kReferenceNameRule));
  return std::string(trimmed);
}

// A member that is missing or null leaves its optional empty, and list_reference_laps then binds
// it as NULL, which switches that condition off.
Result<ReferenceFilter> parse_reference_filter(const json::Value& filter) {
  static constexpr std::string_view kKeys[] = {"gameId", "carKey", "trackKey"};
  return json::with_text_error(json::read_value(filter, [](const json::Node& node) {
    const json::Fields fields(node, kKeys, "struct ReferenceFilter");
    ReferenceFilter out;
    out.game_id = fields.optional("gameId", model::read_game_id);
    out.car_key = fields.optional("carKey", json::as_string);
    out.track_key = fields.optional("trackKey", json::as_string);
    return out;
  }));
}

bool context_key_is_known(const std::optional<std::string>& key, std::string_view prefix,
                          std::initializer_list<std::string_view> unknown_names) {
  // The prefix test has to come before the cut below, since substr throws when the position lies
  // past the end of the text. The prefix is compared with exact case.
  if (!key || !key->starts_with(prefix)) return false;
  const std::string_view rest =
      util::trim_white_space(std::string_view(*key).substr(prefix.size()));
  if (rest.empty() || has_control(rest)) return false;
  // Only the key is lowered, so the names in `unknown_names` must be given in lower case to match.
  // With the prefix "g:car:", the key "g:car: Unknown Car" is cut and trimmed to "Unknown Car",
  // lowered to "unknown car" and refused.
  const std::string lower = util::lower_ascii(rest);
  for (std::string_view unknown : unknown_names)
    if (lower == unknown) return false;
  return true;
}

DbResult<std::vector<SavedReferenceLap>> list_reference_laps(db::Connection& db,
                                                             const ReferenceFilter& filter) {
  std::optional<std::string_view> game;
  if (filter.game_id) game = model::game_id_str(*filter.game_id);
  // Each filter parameter is used twice in its condition: when it is NULL the first half is true
  // and the row passes, otherwise the context's member must equal it exactly.
  const std::string sql = std::string(kReferenceSelect) +
                          " WHERE (?1 IS NULL OR json_extract(s.context,'$.gameId')=?1)"
                          " AND (?2 IS NULL OR json_extract(s.context,'$.carKey')=?2)"
                          " AND (?3 IS NULL OR json_extract(s.context,'$.trackKey')=?3)"
                          " ORDER BY r.created_ms DESC,r.id";
  return db::collect_rows(db, sql, std::tuple(game, filter.car_key, filter.track_key),
                          read_saved_reference_row);
}

DbResult<SavedReferenceLap> create_reference_lap(db::Connection& db, std::string_view session_id,
                                                 std::string_view lap_id, std::string_view name) {
  VARNELL_ASSIGN_OR_RETURN(auto trimmed, refuse_on_error(check_reference_name(name)));
  VARNELL_ASSIGN_OR_RETURN(auto lap, read_lap_to_save(db, session_id, lap_id));
  VARNELL_ASSIGN_OR_RETURN(
      auto context,
      refuse_on_error(json::with_text_error(context::deserialize_session_context(lap.context))));
  if (!context_is_complete(context)) return fail(DbError::refused("session context is incomplete"));
  VARNELL_ASSIGN_OR_RETURN(
      auto summary,
      refuse_on_error(json::with_text_error(session::records::deserialize_lap_summary(lap.data))));
  if (!is_official_valid(summary))
    return fail(DbError::refused("lap is not an official valid lap"));
  if (!samples_usable(lap.samples))
    return fail(DbError::refused("lap samples are missing or corrupt"));

  // A write: the lock is taken at the start, not on the first write after the read.
  VARNELL_ASSIGN_OR_RETURN(auto transaction, Transaction::begin_immediate(db));
  std::string id;
  // Looked up under the write lock, so two callers saving the same lap cannot both find no
  // reference and both insert one.
  auto existing = find_saved_reference_id(db, session_id, lap_id);
  if (existing) {
    id = std::move(*existing);
    VARNELL_TRY(db.execute(kRenameSql, id, trimmed));
  } else if (existing.error().kind == DbError::Kind::NoRows) {
    id = util::new_uuid_v4();
    VARNELL_TRY(
        db.execute("INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) "
                   "VALUES (?1,?2,?3,?4,?5)",
                   id, trimmed, util::now_unix_ms(), session_id, lap_id));
  } else {
    return fail(std::move(existing).error());
  }
  return read_back_and_commit(db, transaction, id);
}

DbResult<SavedReferenceLap> rename_saved_reference(db::Connection& db, std::string_view id,
                                                   std::string_view name) {
  VARNELL_ASSIGN_OR_RETURN(auto trimmed, refuse_on_error(check_reference_name(name)));
  VARNELL_ASSIGN_OR_RETURN(auto transaction, Transaction::begin_immediate(db));
  VARNELL_TRY(db.execute(kRenameSql, id, trimmed));
  // The update succeeds even when no row has the id, so the change count is what reveals an
  // unknown one. SQLite counts matched rows, so giving a reference the name it already has is not
  // refused. The count must be read before another write replaces it.
  if (db.changes() == 0) return fail(DbError::refused("saved reference not found"));
  return read_back_and_commit(db, transaction, id);
}

DbStatus delete_saved_reference(Connection& db, std::string_view id) {
  // Only the reference goes; the stored lap and its session stay.
  return db.execute("DELETE FROM saved_reference_laps WHERE id=?1", id);
}

json::Value reference_lap_value(const SavedReferenceLap& reference) {
  // The context's own writer gives its eight members; they sit flat beside the reference's.
  json::Value out = context::session_context_value(reference.context);
  // These members are set after the context's, so a name present in both would end up with the
  // reference's value.
  out["id"] = reference.id;
  out["name"] = reference.name;
  out["createdMs"] = reference.createdMs;
  out["sessionId"] = reference.sessionId;
  out["lapId"] = reference.lapId;
  out["lap"] = reference.lap;
  out["timeMs"] = json::number(reference.timeMs);
  out["carName"] = reference.carName;
  out["trackName"] = reference.trackName;
  out["driver"] = json::optional_value(reference.driver);
  out["hasTrace"] = reference.hasTrace;
  return out;
}

}  // namespace varnell_core::storage::references
