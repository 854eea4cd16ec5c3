/*
 * Runs a restore from the opened archive to the finished report, built around one turning point,
 * the database merge. Before it, new files are renamed into place and replacements wait in
 * temporary files, both listed in a WrittenFiles whose destructor removes them on an early return.
 * After it, commit() ends that undoing, and goals or replacements that cannot be put in place
 * become warnings. The report travels by reference through the steps, which add to its counts, and
 * the session ids from the merge go on to the training goals. Hooks are reached through Stops and
 * SQLite's progress handler.
 */
#include "backup/restore/restore_archive.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "backup/archive/journal_guard.h"
#include "backup/database/backup_merge.h"
#include "backup/database/backup_validation.h"
#include "backup/exporter/leftovers.h"
#include "backup/exporter/temp_file.h"
#include "backup/restore/file_moves.h"
#include "backup/restore/placing.h"
#include "backup/restore/restore_plan.h"
#include "backup/restore/safety_archive.h"
#include "backup/validation/open_archive.h"
#include "backup/validation/stage_database.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"
#include "training/training_restore.h"
#include "util/data_dir_lock.h"
#include "util/os_error.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace varnell_core::backup::restore {

namespace fs = std::filesystem;

namespace {

// The merge's statements are short: a hook watches every step of SQLite's machine (only with
// hooks set, in tests and devtools).
constexpr int kMergeProgressSteps = 1;

// Calls the stop hook at most once per point.
class Stops {
 public:
  explicit Stops(const RestoreHooks& hooks) : hooks_(hooks) {}
  void at(RestorePoint point) {
    // One bit for each point: kMidAddition is announced by the extraction of each added file, but
    // after the first its bit is set and the rest return early. The point's value must stay below
    // the number of bits in an unsigned.
    const unsigned bit = 1u << static_cast<unsigned>(point);
    if (!hooks_.stop || (done_ & bit) != 0) return;
    // Marked before the call, so a hook that throws is not called a second time for the same
    // point.
    done_ |= bit;
    hooks_.stop(point);
  }

 private:
  // A reference, so the hooks must outlive this object; restore_backup_archive's caller holds them
  // for the whole call.
  const RestoreHooks& hooks_;
  unsigned done_ = 0;
};

// What the writing stage put into the data directory, removed again unless the merge
// succeeded: added files, staged replacements, and a database the restore created.
class WrittenFiles {
 public:
  WrittenFiles(fs::path data_dir, bool database_missing)
      : data_dir_(std::move(data_dir)), database_missing_(database_missing) {}
  // A copy would carry its own uncommitted list, and its destructor would delete files that the
  // original had already committed.
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;
  // Runs on each return between the first write and commit(). Files placed under their real names,
  // the temporary files still waiting, and the database go; folders made on the way stay. The
  // database is removed only when none stood there at the start, so a failed merge never costs the
  // user an existing one.
  ~WrittenFiles() {
    if (committed_) return;
    for (const fs::path& path : created_) ::unlink(path.c_str());
    for (const fs::path& path : zip::staged_temp_paths(staged_)) ::unlink(path.c_str());
    if (database_missing_) remove_database_files(data_dir_);
  }

  void created(fs::path path) { created_.push_back(std::move(path)); }
  const std::vector<fs::path>& created_files() const { return created_; }
  void staged(zip::StagedReplacement record) { staged_.push_back(std::move(record)); }
  const std::vector<zip::StagedReplacement>& staged() const { return staged_; }
  void commit() { committed_ = true; }

 private:
  fs::path data_dir_;
  bool database_missing_;
  std::vector<fs::path> created_;
  std::vector<zip::StagedReplacement> staged_;
  bool committed_ = false;
};

// Whether the data directory has no "gt7.db": only "no such entry" says so.
Result<bool> database_missing(const fs::path& data_dir) {
  // Follows links, unlike entry_exists, so a link to an existing database counts as a database
  // being there.
  struct stat info {};
  if (::stat((data_dir / storage::db::kDatabaseFileName).c_str(), &info) == 0) return false;
  if (errno == ENOENT || errno == ENOTDIR) return true;
  return fail(util::os_error_text(errno));
}

// Step 9: each addition extracted beside its destination and renamed in without replacing.
Status<> write_additions(const zip::BackupArchive& archive, const fs::path& data_dir,
                         const std::vector<PlannedFile>& additions, WrittenFiles& written,
                         archive::RestoreReport& report, Stops& stops) {
  for (const PlannedFile& file : additions) {
    // Looked at again because the plan was made before the lock was taken; a file that has
    // appeared since is kept, and the extraction is spared.
    if (entry_exists(file.destination)) {
      ++report.skipped;
      continue;
    }
    // The plan checked this too, but a folder may have become a link since, and the next steps
    // write through it.
    if (auto checked = check_restore_destination(data_dir, file.destination); !checked)
      return checked;
    if (auto made = make_folders(data_dir, file.destination.parent_path()); !made) return made;
    VARNELL_ASSIGN_OR_RETURN(auto temp, extract_beside(archive, file.name, file.destination, [&] {
                               stops.at(RestorePoint::kMidAddition);
                             }));
    VARNELL_ASSIGN_OR_RETURN(auto placed, place_new_file(temp, file.destination));
    if (!placed) {
      ++report.skipped;  // appeared meanwhile: the local file wins
      continue;
    }
    // Recorded only once the rename has placed it. Recording it earlier would let the cleanup
    // delete a local file that won the race for the name.
    written.created(file.destination);
    ++report.filesAdded;
  }
  return ok_status();
}

// The folders of the added files flushed once each, so that the renames are on disk before
// the merge records the recordings' paths.
void flush_added_folders(const WrittenFiles& written) {
  // The set drops repeats: ten recordings added to one folder cost one flush, not ten.
  std::set<fs::path> folders;
  for (const fs::path& path : written.created_files()) folders.insert(path.parent_path());
  for (const fs::path& folder : folders) flush_folder(folder);
}

// Step 10: each replacement extracted beside the file it will replace.
Status<> stage_replacements(const zip::BackupArchive& archive, const fs::path& data_dir,
                            const std::vector<PlannedFile>& replacements, WrittenFiles& written) {
  for (const PlannedFile& file : replacements) {
    if (auto checked = check_restore_destination(data_dir, file.destination); !checked)
      return checked;
    if (!file.destination.has_parent_path()) return fail("configuration path has no parent");
    if (auto made = make_folders(data_dir, file.destination.parent_path()); !made) return made;
    VARNELL_ASSIGN_OR_RETURN(auto temp, extract_beside(archive, file.name, file.destination));
    // Recorded at once, so that if the next file fails the destructor still finds this temporary
    // file. The destination itself is untouched until swap_replacements.
    written.staged({file.destination, std::move(temp)});
  }
  return ok_status();
}

// Holds the data directory's lock around the writing, the cleanup on failure included.
Status<> write_files(const zip::BackupArchive& archive, const fs::path& data_dir,
                     const RestorePlan& plan, WrittenFiles& written, archive::RestoreReport& report,
                     Stops& stops) {
  // Held in a local until this function returns, so the merge runs without it and
  // swap_replacements takes it anew.
  VARNELL_ASSIGN_OR_RETURN(const auto lock, util::lock_data_dir(data_dir));
  if (auto added = write_additions(archive, data_dir, plan.additions, written, report, stops);
      !added)
    return added;
  // Reached only when all additions went through; after a failure they are about to be removed,
  // and flushing them would serve nothing.
  flush_added_folders(written);
  return stage_replacements(archive, data_dir, plan.replacements, written);
}

// The context handed to SQLite as a bare pointer. It lives on merge_database's stack, so the
// handler must be taken off before that function returns.
struct MergeWatch {
  sqlite3* db;
  int changes_before;
  const RestoreHooks& hooks;
  Stops& stops;
};

// Called by SQLite between steps of its machine. With autocommit off a transaction is open, and a
// total above the starting count means that it has changed a row: with a start of 3, the first
// insert makes it 4 and kMidMerge is announced. A non-zero return makes SQLite interrupt the
// running statement, which is how interrupt_merge makes the merge fail.
int watch_merge(void* context) {
  auto& watch = *static_cast<MergeWatch*>(context);
  if (sqlite3_get_autocommit(watch.db) == 0 &&
      sqlite3_total_changes(watch.db) > watch.changes_before)
    watch.stops.at(RestorePoint::kMidMerge);
  return watch.hooks.interrupt_merge && watch.hooks.interrupt_merge() ? 1 : 0;
}

// Steps 11 and 12: the merge into the local database, its connection closed at the end.
Status<> merge_database(const fs::path& data_dir, const fs::path& staged, const std::string& id,
                        const RecordingPathMap& recordings, archive::RestoreReport& report,
                        std::map<std::string, std::string>& session_ids, const RestoreHooks& hooks,
                        Stops& stops) {
  VARNELL_ASSIGN_OR_RETURN(auto local, storage::db::open_database_in(data_dir));
  // The total counts from the opening of the connection, so it is read after the opening;
  // otherwise rows changed while opening would pass for the merge's own.
  MergeWatch watch{local.handle(), sqlite3_total_changes(local.handle()), hooks, stops};
  if (hooks.stop || hooks.interrupt_merge)
    sqlite3_progress_handler(watch.db, kMergeProgressSteps, watch_merge, &watch);
  auto merged = backup::database::merge_backup_database(
      local, staged, id, recordings, storage::library::recordings_folder(data_dir));
  // Taken off on success and failure alike, before `watch` goes out of scope, so that no later
  // statement on this connection calls into a dead object. Harmless when no handler was set.
  sqlite3_progress_handler(watch.db, 0, nullptr, nullptr);
  if (!merged) return fail(std::move(merged).error().prefixed("database merge rolled back: "));
  report.setupsAdded = merged->setupsAdded;
  report.sessionsAdded = merged->sessionsAdded;
  report.lapsAdded = merged->lapsAdded;
  report.referencesAdded = merged->referencesAdded;
  report.eventsAdded = merged->eventsAdded;
  // Added, where the counts above are assigned, because it already holds earlier skips: 2 from the
  // plan, 1 file that appeared meanwhile and 5 from the merge give 8.
  report.skipped += merged->skipped;
  session_ids = std::move(merged->session_ids);
  return ok_status();
}

// The wording tells the user that the merge stands and that a retry finishes the job, so it fits
// only failures after commit().
std::string not_replaced(const fs::path& destination, const std::string& error) {
  return "Database data was merged, but " + util::utf8_lossy(destination.string()) +
         " could not be replaced; retry the restore to finish it: " + error;
}

// Step 13: a failure is a warning now that the merge is in.
void restore_goals(const fs::path& data_dir, std::vector<training::TrainingGoal> goals,
                   const std::string& id, const std::map<std::string, std::string>& session_ids,
                   archive::RestoreReport& report) {
  const fs::path file = data_dir / "training.json";
  // Asked before the goals are written, since afterwards the file may exist either way. It decides
  // whether training.json counts as an added file: a new one with at least one goal does, goals
  // joined to an existing one do not.
  const bool existed = entry_exists(file);
  auto restored = training::restore_training_goals(data_dir, std::move(goals), id, session_ids);
  if (!restored) {
    report.warnings.push_back(not_replaced(file, restored.error()));
    return;
  }
  report.skipped += restored->skipped;
  if (!existed && restored->added > 0) ++report.filesAdded;
}

// Step 14, under the data directory's lock: failures become warnings.
void swap_replacements(const fs::path& data_dir, WrittenFiles& written,
                       archive::RestoreReport& report, const RestoreHooks& hooks, Stops& stops) {
  // A lock that cannot be had does not end the restore, for the merge is already in; each
  // replacement then gets its own warning with the lock's error.
  auto lock = util::lock_data_dir(data_dir);
  for (const zip::StagedReplacement& staged : written.staged()) {
    Status<> swapped = !lock ? Status<>(fail(lock.error()))
                             : check_restore_destination(data_dir, staged.destination);
    if (swapped)
      swapped = swap_into_place(staged.temp, staged.destination, hooks,
                                [&] { stops.at(RestorePoint::kMidSwap); });
    // When the lock or the check failed, swap_into_place never ran and the temporary file is still
    // there. WrittenFiles no longer removes it after commit(), so it is deleted here; when the
    // swap itself failed it is already gone and the unlink does nothing.
    if (!swapped) {
      ::unlink(staged.temp.c_str());
      report.warnings.push_back(not_replaced(staged.destination, swapped.error()));
    }
  }
}

}  // namespace

Result<archive::RestoreReport> restore_backup_archive(const fs::path& data_dir,
                                                      const fs::path& archive_path,
                                                      const BackupOptions& options,
                                                      const RestoreHooks& hooks) {
  // Comes first, so that a refused restore has neither opened the archive nor swept any leftovers.
  if (auto journal = archive::ensure_no_pending_journal(data_dir); !journal)
    return fail(std::move(journal).error());
  VARNELL_ASSIGN_OR_RETURN(auto opened, validation::open_backup_archive(archive_path));
  zip::BackupArchive& archive = opened;
  // A killed restore's staged database copies first, so that this one's is not among them.
  const auto database_forms = exporter::temp_database_forms();
  exporter::remove_stale_leftovers(exporter::temp_folder(), database_forms);
  if (hooks.after_open) hooks.after_open(archive);
  VARNELL_ASSIGN_OR_RETURN(auto staged, validation::stage_backup_database(archive));
  if (auto valid =
          backup::database::validate_backup_database(staged.path(), archive.manifest.schemaVersion);
      !valid)
    return fail(std::move(valid).error());
  // Asked before the safety archive and the merge, since either may leave a database behind and a
  // later answer could no longer tell whether the user had one.
  VARNELL_ASSIGN_OR_RETURN(auto missing, database_missing(data_dir));
  const std::string id = archive.manifest.id;
  // Folder and file names take the id's canonical form; the validation admits only ids.
  std::string folder_id = util::canonical_uuid_text(id);
  if (folder_id.empty()) return fail("unsafe archive path: " + id);

  archive::RestoreReport report;
  // Pushed before the plan's warnings are appended, which keeps it first in the report.
  report.warnings.push_back(std::string(archive::ADDRESS_WARNING));
  VARNELL_ASSIGN_OR_RETURN(auto plan, plan_restore(archive, data_dir, folder_id, options));
  report.skipped = plan.skipped;
  report.warnings.insert(report.warnings.end(), plan.warnings.begin(), plan.warnings.end());
  // Runs before this restore puts temporary files of its own into the same folders.
  sweep_restore_leftovers(data_dir, plan.folders);

  Stops stops(hooks);
  if (!plan.replacements.empty()) {
    auto safety = write_restore_safety_archive(data_dir, folder_id, plan.replacements);
    if (!safety) {
      // WrittenFiles does not exist yet, so a database created on the way to the safety archive
      // has to be removed by hand.
      if (missing) remove_database_files(data_dir);
      return fail(std::move(safety).error());
    }
    report.warnings.push_back("Created a local safety backup before replacing settings: " +
                              util::utf8_lossy(safety->string()) + ".");
  }
  stops.at(RestorePoint::kAfterSafety);

  // Built just before the first file is written and kept in this scope, so each failing return
  // down to commit() cleans up.
  WrittenFiles written(data_dir, missing);
  if (auto wrote = write_files(archive, data_dir, plan, written, report, stops); !wrote)
    return fail(std::move(wrote).error());
  stops.at(RestorePoint::kAfterAdditions);
  std::map<std::string, std::string> session_ids;
  if (auto merged = merge_database(data_dir, staged.path(), id, plan.recordings, report,
                                   session_ids, hooks, stops);
      !merged)
    return fail(std::move(merged).error());
  // From here the database refers to the added recordings, and removing them would leave its rows
  // pointing at nothing. The list of staged replacements stays in use for the swap.
  written.commit();

  // Needs the session ids that the merge returned, so it cannot run earlier. An unset value means
  // the archive had no training.json; an empty list of goals is still passed on.
  if (plan.training) restore_goals(data_dir, std::move(*plan.training), id, session_ids, report);
  stops.at(RestorePoint::kBeforeSwap);
  // Comes last, so that local settings change only after the merge has succeeded; a failed merge
  // leaves them as they were.
  swap_replacements(data_dir, written, report, hooks, stops);
  return report;
}

}  // namespace varnell_core::backup::restore
