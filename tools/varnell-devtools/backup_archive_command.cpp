// varnell-devtools backup names NAME... | backup manifest FILE [--preview]
//
// The backup archive's format without an archive:
//   names NAME...              per name {"counts":"dashboards"|"tracks"|"versions"|null,
//                              "limit":N,"name":…,"refusal":null|TEXT}, as one JSON array
//   manifest FILE [--preview]  the manifest read strictly and written back, or with --preview
//                              the preview the web interface would receive for it
// A refusal is "error: TEXT" (exit 1); bad arguments exit 2.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "backup/archive/archive_names.h"
#include "backup/archive/manifest.h"
#include "backup/archive/results.h"
#include "commands.h"
#include "input_text.h"
#include "json/json.h"
#include "output.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;
namespace archive = backup::archive;

constexpr std::string_view kBackupArchiveUsage =
    "usage: varnell-devtools backup names NAME...\n"
    "       varnell-devtools backup manifest FILE [--preview]\n";

json::Value name_report(std::string_view name) {
  json::Value counts = nullptr;
  if (archive::counts_as_dashboard(name)) counts = "dashboards";
  if (archive::counts_as_track(name)) counts = "tracks";
  if (archive::counts_as_version(name)) counts = "versions";
  const auto checked = archive::check_backup_path(name);
  json::Value report = json::Value::object();
  report["counts"] = std::move(counts);
  report["limit"] = archive::entry_size_limit(name);
  report["name"] = std::string(name);
  report["refusal"] = checked ? json::Value(nullptr) : json::Value(checked.error());
  return report;
}

}  // namespace

int run_backup_names(Args names) {
  json::Value answer = json::Value::array();
  for (const char* name : names) answer.push_back(name_report(name));
  std::printf("%s\n", json::dump(answer).c_str());
  return 0;
}

int run_backup_manifest(Args args) {
  std::optional<std::string> file;
  bool preview = false;
  for (const std::string_view arg : args) {
    if (arg == "--preview") {
      preview = true;
    } else if (!file && !arg.starts_with("--")) {
      file = std::string(arg);
    } else {
      return usage_error(kBackupArchiveUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!file) return usage_error(kBackupArchiveUsage, "manifest needs FILE\n");

  auto bytes = read_file_text(*file, archive::kMaxManifestBytes);
  if (!bytes) {
    if (bytes.error() == *file + " is too large")
      return print_error("backup manifest exceeds 4 MiB");
    return print_error(bytes.error());
  }
  auto manifest = archive::read_backup_manifest(*bytes);
  if (!manifest)
    return print_error("invalid backup manifest: " + json::json_error_text(manifest.error()));
  if (!preview) {
    std::printf("%s\n", archive::write_manifest_json(*manifest).c_str());
    return 0;
  }
  const archive::BackupPreview shown{
      std::move(*manifest), 0, {std::string(archive::ADDRESS_WARNING)}};
  std::printf("%s\n", json::dump(archive::backup_preview_json(shown)).c_str());
  return 0;
}

}  // namespace varnell_devtools
