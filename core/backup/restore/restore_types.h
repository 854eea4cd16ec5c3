#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "backup/database/backup_merge.h"
#include "backup/zip/entry_reading.h"

// The records of one restore: what the user chose, the files it plans to write, where each
// restored recording lies, and the hooks through which tests and devtools stop or disturb it
// (all unset in the app).
namespace varnell_core::backup::restore {

// The request's options: which local documents the archive's may replace.
struct BackupOptions {
  bool settings = false;    // "settings.json" and its numbered copies
  bool dashboards = false;  // every game's dashboard document and its numbered copies
};

// One file to be written: its archive entry name and its absolute destination inside the
// data directory.
struct PlannedFile {
  std::string name;
  std::filesystem::path destination;
};

// Each restored recording's archive name -> the text of its local path after the restore.
using RecordingPathMap = backup::database::RestoredRecordings;

// The points at which a stop hook is called, once each per restore, in this order.
enum class RestorePoint {
  kAfterSafety,     // the safety archive is in place (also when none was needed)
  kMidAddition,     // the first piece of the first addition is in its temporary file
  kAfterAdditions,  // every addition and replacement is written beside its destination
  kMidMerge,        // the merge's transaction has begun and written
  kBeforeSwap,      // merge and training goals are done
  kMidSwap,         // the first replacement is in place, its displaced file not yet deleted
};

// The devtools names of the points: "after-safety", "mid-addition", "after-additions",
// "mid-merge", "before-swap", "mid-swap"; false for any other text.
bool restore_point_from_name(std::string_view name, RestorePoint& point);

// The renames of the swap a fault hook may refuse.
enum class SwapStep { kExchange, kMoveAway, kMoveIn };

struct RestoreHooks {
  std::function<void(RestorePoint)> stop;
  // Polled while the merge runs; true interrupts it (the merge then fails and rolls back).
  std::function<bool()> interrupt_merge;
  // Called with the validated archive before anything is planned.
  std::function<void(zip::BackupArchive&)> after_open;
  // An error number to report instead of making this rename, 0 to make it.
  std::function<int(SwapStep, const std::filesystem::path& destination)> rename_fault;
};

}  // namespace varnell_core::backup::restore
