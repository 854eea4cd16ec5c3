// varnell-devtools backup restore FILE [--settings] [--dashboards] [--data-dir DIR]
//                                 [--abort-at POINT]
//
// Restores the backup archive FILE into the data directory as the restore page's job runs it
// and prints the report the page receives (sorted JSON). `--settings` and `--dashboards` let
// the archive's documents replace the local ones. `--abort-at` ends the process with
// _exit(86) at one point of the restore (after-safety, mid-addition, after-additions,
// mid-merge, before-swap, mid-swap), as a crash there would, so that what a crash leaves can
// be checked. A refusal is "error: TEXT" (exit 1); bad arguments exit 2.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backup/archive/results.h"
#include "backup/restore/restore_archive.h"
#include "commands.h"
#include "data_dir_option.h"
#include "json/json.h"
#include "output.h"
#include "platform/data_dir.h"

namespace varnell_devtools {
namespace {

constexpr std::string_view kBackupRestoreUsage =
    "usage: varnell-devtools backup restore FILE [--settings] [--dashboards] [--data-dir DIR]"
    " [--abort-at POINT]\n"
    "POINT: after-safety, mid-addition, after-additions, mid-merge, before-swap, mid-swap\n";
constexpr int kAbortExitCode = 86;

}  // namespace

int run_backup_restore(Args args) {
  using namespace varnell_core;
  namespace restore = backup::restore;
  std::optional<std::filesystem::path> file;
  std::optional<std::filesystem::path> data_dir_given;
  restore::BackupOptions options;
  std::optional<restore::RestorePoint> abort_at;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--settings") {
      options.settings = true;
    } else if (arg == "--dashboards") {
      options.dashboards = true;
    } else if (arg == "--data-dir" && i + 1 < args.size()) {
      data_dir_given = args[++i];
    } else if (arg == "--abort-at" && i + 1 < args.size()) {
      restore::RestorePoint point{};
      if (!restore::restore_point_from_name(args[++i], point))
        return usage_error(kBackupRestoreUsage, "unknown point: " + std::string(args[i]) + "\n");
      abort_at = point;
    } else if (!arg.starts_with("--") && !file) {
      file = std::string(arg);
    } else {
      return usage_error(kBackupRestoreUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!file) return usage_error(kBackupRestoreUsage, "restore needs FILE\n");
  const auto data_dir = data_dir_option(data_dir_given);
  if (!data_dir) return print_error(platform::kDataDirNotAbsolute);
  restore::RestoreHooks hooks;
  if (abort_at)
    hooks.stop = [point = *abort_at](restore::RestorePoint reached) {
      if (reached == point) {
        std::fflush(nullptr);
        ::_exit(kAbortExitCode);
      }
    };
  auto report = restore::restore_backup_archive(*data_dir, *file, options, hooks);
  if (!report) return print_error(report.error());
  std::printf("%s\n", json::dump(backup::archive::restore_report_json(*report)).c_str());
  return 0;
}

}  // namespace varnell_devtools
