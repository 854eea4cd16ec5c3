/*
 * Runs the backup export, preview and restore jobs, and the sweep that each makes first. Every job
 * refuses while the app follows a driver, then passes its archive through a staging folder; a
 * failing step returns its error at once, and the destructors undo what was begun. Export and
 * restore work under a data operation, while a preview hands its folder to the preview store, from
 * which a later restore receives it.
 */
#include "app/native/backup/backup_jobs.h"

#include <utility>

#include "app/lib/state/shell.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/native/backup/staging.h"
#include "backup/archive/results.h"
#include "backup/exporter/leftovers.h"
#include "backup/exporter/write_archive.h"
#include "backup/restore/restore_archive.h"
#include "backup/validation/preview.h"
#include "json/json.h"
#include "remote/remote_link.h"

namespace varnell_app::native::backup {

namespace core = varnell_core;
namespace exporter = core::backup::exporter;
namespace archive = core::backup::archive;
namespace state = varnell_app::lib::state;
using core::fail;

namespace {

// Loaded anew on each call, since the flag can change while a job runs.
bool following(const state::Shell& shell) { return shell.remote->following.load(); }

core::Failure<std::string> following_refusal() { return fail(std::string(kFollowingRefusal)); }

}  // namespace

void sweep_backup_leftovers(const state::Shell& shell,
                            const std::optional<std::string>& destination) {
  // With a relative cache root no staging folder can have been made, and sweeping it would search
  // below the current directory.
  if (shell.cache_root.is_absolute()) {
    const exporter::LeftoverForm staging[] = {exporter::staging_folder_form()};
    exporter::remove_stale_leftovers(shell.cache_root, staging);
  }
  if (!destination) return;
  const std::filesystem::path target = dialog_path(*destination);
  const std::string name = target.filename().string();
  // A target ending in a slash has an empty file name, and "." or ".." names a directory, so there
  // is no archive name to build the leftover form from. For "/home/u/b.zip" the name is "b.zip"
  // and the folder swept is "/home/u".
  if (name.empty() || name == "." || name == "..") return;
  const exporter::LeftoverForm beside[] = {exporter::temp_archive_form(name)};
  exporter::remove_stale_leftovers(target.parent_path(), beside);
}

core::Result<core::json::Value> backup_export_job(state::Shell& shell,
                                                  const std::string& destination,
                                                  bool include_recordings) {
  if (following(shell)) return following_refusal();
  // Passing the destination also sweeps the folder the user chose; the other jobs sweep the cache
  // root alone.
  sweep_backup_leftovers(shell, destination);
  VARNELL_ASSIGN_OR_RETURN(auto operation, varnell_app::lib::dataop::begin_data_operation(shell));
  const DataOperationGuard guard(std::move(operation));
  // Declared after the guard: the folder goes first, then the operation ends.
  VARNELL_ASSIGN_OR_RETURN(const StagingFolder folder, create_staging_folder(shell));
  // The archive is written to the staging folder first, so a failure here returns before anything
  // is delivered to the destination.
  VARNELL_ASSIGN_OR_RETURN(
      const auto preview,
      exporter::write_backup_archive(shell.data_dir, folder.archive(), include_recordings));
  VARNELL_ASSIGN_OR_RETURN(auto answer, deliver_export_archive(folder, destination));
  answer["preview"] = archive::backup_preview_json(preview);
  return answer;
}

core::Result<core::json::Value> backup_preview_job(state::Shell& shell, const std::string& chosen) {
  if (following(shell)) return following_refusal();
  sweep_backup_leftovers(shell);
  VARNELL_ASSIGN_OR_RETURN(StagingFolder folder, stage_backup_archive(shell, chosen));
  VARNELL_ASSIGN_OR_RETURN(const auto preview, core::backup::validation::preview_backup_archive(
                                                   shell.data_dir, folder.archive()));
  // A follow that began while the archive was inspected: nothing is kept.
  if (following(shell)) return following_refusal();
  // The folder moves into the store along with the archive, so the token in the answer is what a
  // later request names it by.
  VARNELL_ASSIGN_OR_RETURN(std::string token,
                           previews::add_backup_preview(shell.backup_previews, std::move(folder)));
  core::json::Value answer = core::json::Value::object();
  answer["preview"] = archive::backup_preview_json(preview);
  answer["token"] = std::move(token);
  return answer;
}

core::Result<core::json::Value> backup_restore_job(state::Shell& shell, StagingFolder folder,
                                                   bool settings, bool dashboards) {
  if (following(shell)) return following_refusal();
  sweep_backup_leftovers(shell);
  VARNELL_ASSIGN_OR_RETURN(auto operation, varnell_app::lib::dataop::begin_data_operation(shell));
  // Optional so that the operation can be ended before the return. If the restore fails, the
  // destructor ends it without a report.
  std::optional<DataOperationGuard> guard(std::in_place, std::move(operation));
  VARNELL_ASSIGN_OR_RETURN(auto report,
                           core::backup::restore::restore_backup_archive(
                               shell.data_dir, folder.archive(),
                               core::backup::restore::BackupOptions{settings, dashboards}));
  // The answer is built before the report is moved into the guard; after that move the report must
  // not be read.
  core::json::Value answer = archive::restore_report_json(report);
  guard->set_report(std::move(report));
  guard.reset();  // the windows hear of the restore before the maintenance ends
  folder.reset();
  return answer;
}

}  // namespace varnell_app::native::backup
