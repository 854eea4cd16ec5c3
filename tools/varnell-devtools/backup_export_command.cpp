// varnell-devtools backup export DEST [--recordings] [--data-dir DIR]
//
// Writes a backup archive of the data directory to DEST (never over an existing file) and
// prints its preview as the web interface receives it (sorted JSON). A refusal is
// "error: TEXT" (exit 1); bad arguments exit 2.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backup/archive/results.h"
#include "backup/exporter/write_archive.h"
#include "commands.h"
#include "data_dir_option.h"
#include "json/json.h"
#include "output.h"
#include "platform/data_dir.h"

namespace varnell_devtools {
namespace {

constexpr std::string_view kBackupExportUsage =
    "usage: varnell-devtools backup export DEST [--recordings] [--data-dir DIR]\n";

}  // namespace

int run_backup_export(Args args) {
  using namespace varnell_core;
  std::optional<std::filesystem::path> destination;
  std::optional<std::filesystem::path> data_dir_given;
  bool recordings = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--recordings") {
      recordings = true;
    } else if (arg == "--data-dir" && i + 1 < args.size()) {
      data_dir_given = args[++i];
    } else if (!arg.starts_with("--") && !destination) {
      destination = std::string(arg);
    } else {
      return usage_error(kBackupExportUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!destination) return usage_error(kBackupExportUsage, "export needs DEST\n");
  const auto data_dir = data_dir_option(data_dir_given);
  if (!data_dir) return print_error(platform::kDataDirNotAbsolute);
  auto preview = backup::exporter::write_backup_archive(*data_dir, *destination, recordings);
  if (!preview) return print_error(preview.error());
  std::printf("%s\n", json::dump(backup::archive::backup_preview_json(*preview)).c_str());
  return 0;
}

}  // namespace varnell_devtools
