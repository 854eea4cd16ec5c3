/*
 * Checks a backup's setup tables and copies into the local database the setups it lacks. The
 * library merge has to run before the session merges: it returns the map from backup ids to local
 * ids through which a declared setup is re-pointed. A row callback that refuses a row parks the
 * real error in a captured variable and returns a generic one to stop the walk, so callers see the
 * parked text. No transaction is opened here; the inserts join whatever transaction the caller
 * holds on the local connection.
 */
#include "backup/database/backup_setups.h"

#include <optional>

#include "backup/database/backup_database.h"
#include "storage/setups/setup_records.h"

namespace varnell_core::backup::database {

namespace {

using storage::setups::SavedSetup;

constexpr std::int64_t kFirstSetupSchema = 6;
// The limit holds for the backup's library when it is checked and for the local library when a
// setup is added. With 499 local setups one new setup still fits and the next is refused.
constexpr std::int64_t kMaxLibrarySetups = 500;

// Game, car, layout and parameters in order; names, notes, ids and times do not count.
bool same_setup(const SavedSetup& a, const SavedSetup& b) {
  return a.gameId == b.gameId && a.carKey == b.carKey && a.trackKey == b.trackKey &&
         a.parameters == b.parameters;
}

// The data of the row a statement with ?1 finds, if any.
storage::db::DbResult<std::optional<std::string>> optional_data(storage::db::Connection& db,
                                                                const char* sql,
                                                                std::string_view key) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  VARNELL_TRY(stmt.bind(1, key));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return std::optional<std::string>();
  VARNELL_ASSIGN_OR_RETURN(auto data, stmt.text(0));
  return std::optional<std::string>(std::move(data));
}

// The local library setup with this id, parsed; none when there is no such row.
storage::db::DbResult<std::optional<SavedSetup>> local_setup(storage::db::Connection& local,
                                                             std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto data,
                           optional_data(local, "SELECT data FROM setup_library WHERE id=?1", id));
  if (!data) return std::optional<SavedSetup>();
  // A row that exists but does not parse fails the call instead of counting as absent, so the
  // merge does not go on to insert under an id that is taken.
  VARNELL_ASSIGN_OR_RETURN(auto setup,
                           storage::db::refuse_on_error(storage::setups::parse_saved_setup(*data)));
  return std::optional<SavedSetup>(std::move(setup));
}

storage::db::DbResult<std::int64_t> count_local_setups(storage::db::Connection& local) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, local.prepare("SELECT COUNT(*) FROM setup_library"));
  // COUNT(*) yields a row even for an empty table, so the step's result needs a check for errors
  // only.
  VARNELL_TRY(stmt.step());
  VARNELL_ASSIGN_OR_RETURN(auto count, stmt.integer(0));
  return count;
}

storage::db::DbResult<bool> holds_setups(storage::db::Connection& backup) {
  VARNELL_ASSIGN_OR_RETURN(auto version, backup_schema_version(backup));
  return version >= kFirstSetupSchema;
}

// Adds one backup library setup; gives the id it has locally afterwards.
storage::db::DbResult<std::string> merge_library_setup(storage::db::Connection& local,
                                                       SavedSetup setup, std::string_view backup_id,
                                                       BackupMergeReport& report) {
  // Kept because setup.id may be rewritten below, while the prefixed id and the rename test need
  // the original.
  const std::string own_id = setup.id;
  VARNELL_ASSIGN_OR_RETURN(auto same_id, local_setup(local, own_id));
  // The id is taken by a different setup, so this one moves aside: with backup id "b1", setup "a"
  // becomes "backup:b1:a".
  if (same_id && !same_setup(*same_id, setup)) setup.id = backup_item_id(backup_id, own_id);
  if (setup.id != own_id) {
    // Looked up again under the new id, because an earlier restore of the same backup may have
    // stored it there; that row then counts as skipped instead of being added twice.
    VARNELL_ASSIGN_OR_RETURN(auto taken, local_setup(local, setup.id));
    same_id = std::move(taken);
  }
  // same_id now describes the row under the final id. A mismatch can remain only after a rename,
  // and since no third id is tried, the setup is refused.
  if (same_id) {
    if (!same_setup(*same_id, setup))
      return fail(
          storage::db::DbError::refused("backup setup ID conflicts with local configuration"));
    ++report.skipped;
    return setup.id;
  }
  // Counted afresh for each new setup, so rows this merge has already inserted are included.
  // Setups already present returned above and pass even when the library is full.
  VARNELL_ASSIGN_OR_RETURN(auto count, count_local_setups(local));
  if (count >= kMaxLibrarySetups || !storage::setups::validate_saved_setup(setup))
    return fail(storage::db::DbError::refused("setup library limit or identity is invalid"));
  // The JSON is written after any rename, so the id in the payload agrees with the id column, as
  // read_backup_setups demands of a library row.
  VARNELL_TRY(local.execute("INSERT INTO setup_library(id,data) VALUES(?1,?2)", setup.id,
                            storage::setups::write_saved_setup_json(setup)));
  ++report.setupsAdded;
  return setup.id;
}

}  // namespace

// Built from the two ids alone, so restoring the same backup again arrives at the same id and
// finds the earlier row.
std::string backup_item_id(std::string_view backup_id, std::string_view item_id) {
  std::string id = "backup:";
  id += backup_id;
  id += ':';
  id += item_id;
  return id;
}

storage::db::DbStatus read_backup_setups(storage::db::Connection& backup,
                                         std::int64_t schema_version) {
  if (schema_version < kFirstSetupSchema) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(auto library, backup.prepare("SELECT id,data FROM setup_library"));
  std::int64_t rows = 0;
  std::optional<storage::db::DbError> failure;
  auto read = storage::db::for_each_row(
      library, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto id, row.text(0));
        VARNELL_ASSIGN_OR_RETURN(auto data, row.text(1));
        auto setup = storage::setups::parse_saved_setup(data);
        // The row count rises only for rows that parse; row 500 passes and row 501 is refused.
        if (!setup)
          failure = storage::db::DbError::refused(std::move(setup).error());
        else if (++rows > kMaxLibrarySetups || setup->id != id)
          failure = storage::db::DbError::refused("invalid setup library in backup");
        return failure ? fail(storage::db::DbError::invalid_query()) : storage::db::db_ok();
      });
  // Tested before `read`, which in this case holds just the placeholder error that stopped the
  // walk.
  if (failure) return fail(std::move(*failure));
  if (!read) return fail(std::move(read).error());

  VARNELL_ASSIGN_OR_RETURN(auto declared, backup.prepare("SELECT data FROM session_setups"));
  read = storage::db::for_each_row(
      declared, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto data, row.text(0));
        auto setup = storage::setups::parse_session_setup(data);
        if (!setup) failure = storage::db::DbError::refused(std::move(setup).error());
        return failure ? fail(storage::db::DbError::invalid_query()) : storage::db::db_ok();
      });
  if (failure) return fail(std::move(*failure));
  if (!read) return fail(std::move(read).error());
  return Unit{};
}

storage::db::DbResult<SetupIdMap> merge_backup_setup_library(storage::db::Connection& backup,
                                                             storage::db::Connection& local,
                                                             std::string_view backup_id,
                                                             BackupMergeReport& report) {
  SetupIdMap ids;
  VARNELL_ASSIGN_OR_RETURN(auto holds, holds_setups(backup));
  if (!holds) return ids;
  // New setups are inserted in the order the backup's library holds them.
  VARNELL_ASSIGN_OR_RETURN(auto stmt,
                           backup.prepare("SELECT data FROM setup_library ORDER BY rowid"));
  std::optional<storage::db::DbError> failure;
  auto read = storage::db::for_each_row(
      stmt, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto data, row.text(0));
        auto setup = storage::setups::parse_saved_setup(data);
        if (!setup) {
          failure = storage::db::DbError::refused(std::move(setup).error());
          return fail(storage::db::DbError::invalid_query());
        }
        std::string own_id = setup->id;
        auto merged = merge_library_setup(local, std::move(*setup), backup_id, report);
        if (!merged) {
          failure = std::move(merged).error();
          return fail(storage::db::DbError::invalid_query());
        }
        // Skipped setups are mapped too, so after a full walk the map covers the backup's whole
        // library.
        ids[std::move(own_id)] = std::move(*merged);
        return storage::db::db_ok();
      });
  if (failure) return fail(std::move(*failure));
  if (!read) return fail(std::move(read).error());
  return ids;
}

storage::db::DbStatus merge_backup_session_setup(
    storage::db::Connection& backup, storage::db::Connection& local,
    std::string_view backup_session_id, std::string_view local_session_id,
    std::string_view backup_id, const SetupIdMap& setup_ids, BackupMergeReport& report) {
  VARNELL_ASSIGN_OR_RETURN(auto holds, holds_setups(backup));
  if (!holds) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(
      auto data, optional_data(backup, "SELECT data FROM session_setups WHERE session_id=?1",
                               backup_session_id));
  if (!data) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(
      auto declared, storage::db::refuse_on_error(storage::setups::parse_session_setup(*data)));
  // A declared setup may name an id that the backup's library does not hold. The prefixed id then
  // keeps it from pointing at an unrelated local setup that happens to share the plain id.
  auto mapped = setup_ids.find(declared.setup.id);
  declared.setup.id =
      mapped != setup_ids.end() ? mapped->second : backup_item_id(backup_id, declared.setup.id);
  std::string text = storage::setups::write_session_setup_json(declared);
  // The id inside may have changed, so the rewritten text must pass the parser before it is
  // stored; the parsed value itself is not needed.
  VARNELL_TRY(storage::db::refuse_on_error(storage::setups::parse_session_setup(text)));
  VARNELL_TRY(local.execute("INSERT OR IGNORE INTO session_setups(session_id,data) VALUES(?1,?2)",
                            local_session_id, text));
  // Zero changes means the insert was ignored because the session already had a row. This must be
  // read before another statement changes the local database. A declared setup that is added
  // raises no counter.
  if (local.changes() == 0) ++report.skipped;
  return Unit{};
}

}  // namespace varnell_core::backup::database
