#pragma once

// The three backup jobs, each run on one thread of the shell's blocking pool while its
// request waits: the export and the restore inside a data operation, the preview without
// one. Each answers a JSON value or the text of the operation that failed, unchanged; none
// leaves a staging folder or a data operation behind, whatever happens (an exception
// included: the guards still end the operation and remove the folder).

#include <optional>
#include <string>

#include "app/lib/dataop/data_operation.h"
#include "app/native/backup/previews/staging_folder.h"
#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app::native::backup {

// The jobs' refusal when the app follows a driver.
inline constexpr std::string_view kFollowingRefusal = "backup unavailable while following a driver";

// Holds a job's data operation: dropping it ends the operation exactly once, with the report
// after a successful restore (the track caches cleared and "dataRestored" announced), else
// without one. Move-only; owned by the job.
class DataOperationGuard {
 public:
  explicit DataOperationGuard(varnell_app::lib::dataop::DataOperation operation)
      : operation_(std::move(operation)) {}
  void set_report(varnell_core::model::RestoreReport report) {
    operation_.set_restore_report(std::move(report));
  }

 private:
  varnell_app::lib::dataop::DataOperation operation_;
};

// Writes an archive of all user data into a new staging folder and delivers it to the
// chosen destination: {"preview":P,"saved":true}.
varnell_core::Result<varnell_core::json::Value> backup_export_job(
    varnell_app::lib::state::Shell& shell, const std::string& destination, bool include_recordings);

// Stages and inspects the chosen archive and keeps it in the shell's preview store:
// {"preview":P,"token":T}.
varnell_core::Result<varnell_core::json::Value> backup_preview_job(
    varnell_app::lib::state::Shell& shell, const std::string& chosen);

// Restores the archive of a preview taken out of the store (the folder is removed when the
// job ends, on every path): the restore report, also announced to every window.
varnell_core::Result<varnell_core::json::Value> backup_restore_job(
    varnell_app::lib::state::Shell& shell, previews::StagingFolder folder, bool settings,
    bool dashboards);

// What killed jobs left: "backup-U" staging folders in the cache root (an hour old or more;
// a held preview is under 30 minutes old) and, for an export, ".NAME.U.tmp" beside the
// destination. Every failure ignored.
void sweep_backup_leftovers(const varnell_app::lib::state::Shell& shell,
                            const std::optional<std::string>& destination = std::nullopt);

}  // namespace varnell_app::native::backup
