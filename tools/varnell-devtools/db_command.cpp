// varnell-devtools db open [--data-dir DIR]
//
// Opens "gt7.db" in the data directory exactly as the program does (creating or upgrading
// it) and prints {"schemaVersion":9,"upgradedFrom":null|N,"safetyCopy":null|"pre-v9-….db"}.
// A refused or failed open is "error: TEXT" on stderr (exit 1); bad arguments exit 2.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "data_dir_option.h"
#include "json/json.h"
#include "output.h"
#include "platform/data_dir.h"
#include "storage/db/session_database.h"

namespace varnell_devtools {
namespace {

namespace db = varnell_core::storage::db;
namespace json = varnell_core::json;

constexpr std::string_view kDbUsage = "usage: varnell-devtools db open [--data-dir DIR]\n";

int db_usage_error(std::string_view text) { return varnell_devtools::usage_error(kDbUsage, text); }

// The version is read back from the opened database, while the upgrade and the safety copy come
// from the open's report. Both report keys are written either way, with null where there is no
// value.
int open_command(const std::filesystem::path& data_dir) {
  auto opened = db::open_database_in_reporting(data_dir);
  if (!opened) return print_error(opened.error().message);
  auto version = db::read_schema_version(opened->database);
  // This failure comes after the open, so an upgrade may already have taken place when the command
  // reports an error.
  if (!version) return print_error(version.error().message);

  const db::OpenReport& report = opened->report;
  json::Writer out;
  out.begin_object().key("schemaVersion").integer(*version).key("upgradedFrom");
  if (report.upgraded_from)
    out.integer(*report.upgraded_from);
  else
    out.null();
  out.key("safetyCopy");
  // Prints the copy's file name without its folder.
  if (report.safety_copy)
    out.string(db::path_text(report.safety_copy->filename()));
  else
    out.null();
  out.end_object();
  std::printf("%s\n", out.text().c_str());
  return 0;
}

}  // namespace

int run_db(Args args) {
  if (args.empty() || std::string_view(args[0]) != "open") return db_usage_error("");
  std::optional<std::filesystem::path> data_dir;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A --data-dir without a value falls to the error; a repeated one replaces the earlier value.
    if (arg == "--data-dir" && i + 1 < args.size())
      data_dir = args[++i];
    else
      return db_usage_error("unexpected argument: " + std::string(arg) + "\n");
  }
  // Settled before anything is opened, because opening creates a missing database: an empty or
  // relative directory has to be refused while nothing has been written.
  const auto dir = data_dir_option(data_dir);
  if (!dir) return print_error(varnell_core::platform::kDataDirNotAbsolute);
  return open_command(*dir);
}

}  // namespace varnell_devtools
