// varnell-devtools backup open FILE | backup preview FILE [--data-dir DIR]
//
// A backup's opening as the restore page's preview runs it. `open` validates FILE whole and
// prints {"entries":N,"manifest":{…}} (N inventoried files, keys sorted); `preview` also
// stages and checks its database and counts the sessions that collide with the data
// directory's, printing the preview the page receives. A refusal is "error: TEXT" (exit 1);
// bad arguments exit 2.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backup/archive/results.h"
#include "backup/validation/open_archive.h"
#include "backup/validation/preview.h"
#include "commands.h"
#include "data_dir_option.h"
#include "json/json.h"
#include "output.h"
#include "platform/data_dir.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;

constexpr std::string_view kOpenUsage = "usage: varnell-devtools backup open FILE\n";
constexpr std::string_view kPreviewUsage =
    "usage: varnell-devtools backup preview FILE [--data-dir DIR]\n";

}  // namespace

int run_backup_open(Args args) {
  if (args.size() != 1 || std::string_view(args[0]).starts_with("--"))
    return usage_error(kOpenUsage, "");
  auto opened = backup::validation::open_backup_archive(std::string(args[0]));
  if (!opened) return print_error(opened.error());
  const std::size_t entries = opened->entries.size();
  json::Value shown = backup::archive::backup_preview_json({std::move(opened->manifest), 0, {}});
  json::Value out = json::Value::object();
  out["entries"] = entries;
  out["manifest"] = std::move(shown["manifest"]);
  std::printf("%s\n", json::dump(out).c_str());
  return 0;
}

int run_backup_preview(Args args) {
  std::optional<std::filesystem::path> file;
  std::optional<std::filesystem::path> data_dir_given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--data-dir" && i + 1 < args.size()) {
      data_dir_given = args[++i];
    } else if (!arg.starts_with("--") && !file) {
      file = std::string(arg);
    } else {
      return usage_error(kPreviewUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!file) return usage_error(kPreviewUsage, "preview needs FILE\n");
  const auto data_dir = data_dir_option(data_dir_given);
  if (!data_dir) return print_error(platform::kDataDirNotAbsolute);
  auto preview = backup::validation::preview_backup_archive(*data_dir, *file);
  if (!preview) return print_error(preview.error());
  std::printf("%s\n", json::dump(backup::archive::backup_preview_json(*preview)).c_str());
  return 0;
}

}  // namespace varnell_devtools
