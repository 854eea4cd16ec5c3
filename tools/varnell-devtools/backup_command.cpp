// varnell-devtools backup snapshot|validate|sessions|merge ... [--data-dir DIR]
// (backup names and backup manifest: backup_archive_command.cpp; backup export:
// backup_export_command.cpp; backup zip and backup entry: backup_zip_command.cpp; backup open
// and backup preview: backup_open_command.cpp; backup restore: backup_restore_command.cpp)
//
// Stands in for the backup archive around the database side of backup and restore:
//   snapshot [--export LOCAL=ARCHIVE]...       {"path":…,"counts":{…}} (counts in field order)
//   validate FILE --schema N                   null
//   sessions FILE                              {id:{"carCode","source","startedMs"},…}
//   merge FILE --backup-id ID [--restored ARCHIVE=LOCAL]...
//                                              the merge report, into the data directory's
//                                              "gt7.db" (its "recordings" folder for paths)
// A refusal is "error: TEXT" (exit 1); bad arguments exit 2.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backup/database/backup_json.h"
#include "backup/database/backup_merge.h"
#include "backup/database/backup_snapshot.h"
#include "backup/database/backup_validation.h"
#include "commands.h"
#include "data_dir_option.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "pair_option.h"
#include "platform/data_dir.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;
namespace backup_database = backup::database;

// Lists the actions forwarded to other commands as well, since run_backup answers with it when the
// action is missing or unknown.
constexpr std::string_view kBackupUsage =
    "usage: varnell-devtools backup snapshot [--export LOCAL=ARCHIVE]... [--data-dir DIR]\n"
    "       varnell-devtools backup validate FILE --schema N\n"
    "       varnell-devtools backup sessions FILE\n"
    "       varnell-devtools backup merge FILE --backup-id ID [--restored ARCHIVE=LOCAL]..."
    " [--data-dir DIR]\n"
    "       varnell-devtools backup names NAME...\n"
    "       varnell-devtools backup manifest FILE [--preview]\n"
    "       varnell-devtools backup export DEST [--recordings] [--data-dir DIR]\n"
    "       varnell-devtools backup zip FILE\n"
    "       varnell-devtools backup entry FILE INDEX --expect N | --limit N\n"
    "       varnell-devtools backup open FILE\n"
    "       varnell-devtools backup preview FILE [--data-dir DIR]\n"
    "       varnell-devtools backup restore FILE [--settings] [--dashboards] [--data-dir DIR]"
    " [--abort-at POINT]\n";

int backup_usage_error(std::string_view text) {
  return varnell_devtools::usage_error(kBackupUsage, text);
}

// One option set serves snapshot, validate, sessions and merge. The parser does not check that an
// option suits the action: run_backup tests the ones an action requires, and one it has no use
// for, such as --schema with sessions, is left unread.
struct BackupOptions {
  std::optional<std::string> file;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::int64_t> schema;
  std::optional<std::string> backup_id;
  std::map<std::string, std::string> pairs;  // --export or --restored
};

// Reads the options after the action; an empty text when they parse.
std::string read_backup_options(Args args, std::string_view pair_flag, BackupOptions& options) {
  // args[0] is the action itself, so the options start at 1.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A flag that needs a value but stands last matches none of its branches and ends in the final
    // else: "validate a.db --schema" is refused with "unexpected argument: --schema".
    const bool has_value = i + 1 < args.size();
    if (arg == "--data-dir" && has_value) {
      // The increment steps past the value, so it is not read again as an argument of its own,
      // even when it begins with "--". A repeated --data-dir keeps the last value.
      options.data_dir = args[++i];
    } else if (arg == "--schema" && has_value) {
      std::int64_t schema = 0;
      if (!read_number_option(args[++i], schema)) return "--schema needs a whole number\n";
      options.schema = schema;
    } else if (arg == "--backup-id" && has_value) {
      options.backup_id = args[++i];
    } else if (!pair_flag.empty() && arg == pair_flag && has_value) {
      // pair_flag is empty for validate and sessions. Testing that first keeps an empty argument
      // from matching it and taking the next argument as a pair.
      if (!add_pair(args[++i], options.pairs)) return std::string(pair_flag) + " needs FROM=TO\n";
    } else if (!arg.starts_with("--") && !options.file) {
      // The first bare word is FILE; a second one finds options.file set and falls through to the
      // error.
      options.file = std::string(arg);
    } else {
      return "unexpected argument: " + std::string(arg) + "\n";
    }
  }
  return {};
}

// Here options.pairs holds the LOCAL=ARCHIVE pairs of --export; in merge the same field holds
// ARCHIVE=LOCAL, the opposite direction.
int snapshot(const std::filesystem::path& data_dir, const BackupOptions& options) {
  auto made = backup_database::create_backup_snapshot(data_dir, options.pairs);
  if (!made) return print_error(made.error().message);
  json::Writer out;
  out.begin_object();
  out.key("path").string(made->path.string());
  out.key("counts");
  backup_database::write_backup_counts(out, made->counts);
  out.end_object();
  print_line(out.text());
  return 0;
}

// Works on FILE alone, without a data directory. Opening and listing can fail separately, and
// either failure ends the command before any of the answer is printed.
int sessions(const std::string& file) {
  auto db = backup_database::open_backup_database(file);
  if (!db) return print_error(db.error().message);
  auto listed = backup_database::list_backup_sessions(*db);
  if (!listed) return print_error(listed.error().message);
  // Starts as an object so that a backup without sessions still prints an empty object.
  json::Value answer = json::Value::object();
  for (const auto& [id, identity] : *listed)
    answer[id] = json::Value{{"carCode", identity.car_code},
                             {"source", identity.source},
                             {"startedMs", identity.started_ms}};
  print_line(json::dump(answer));
  return 0;
}

// Requires options.file and options.backup_id to be set, as both are dereferenced unchecked;
// run_backup tests them first. The local database is opened before the merge, so a failed open
// ends here without the backup being read.
int merge(const std::filesystem::path& data_dir, const BackupOptions& options) {
  auto local = storage::db::open_database_in(data_dir);
  if (!local) return print_error(local.error().message);
  auto report = backup_database::merge_backup_database(
      *local, *options.file, *options.backup_id, options.pairs,
      storage::library::recordings_folder(data_dir));
  if (!report) return print_error(report.error().message);
  print_line(json::dump(backup_database::backup_merge_report_value(*report)));
  return 0;
}

}  // namespace

// The first eight actions parse their own arguments and get what follows the action name. The
// other four share read_backup_options and then part ways: validate and sessions return before a
// data directory is looked up, while snapshot and merge need one.
int run_backup(Args args) {
  if (args.empty()) return backup_usage_error("");
  const std::string_view action = args[0];
  if (action == "names") return run_backup_names(args.subspan(1));
  if (action == "manifest") return run_backup_manifest(args.subspan(1));
  if (action == "export") return run_backup_export(args.subspan(1));
  if (action == "zip") return run_backup_zip(args.subspan(1));
  if (action == "entry") return run_backup_entry(args.subspan(1));
  if (action == "open") return run_backup_open(args.subspan(1));
  if (action == "preview") return run_backup_preview(args.subspan(1));
  if (action == "restore") return run_backup_restore(args.subspan(1));
  // Each pair flag belongs to one action: --export with merge, say, is an unexpected argument.
  // Validate and sessions leave this empty.
  std::string_view pair_flag;
  if (action == "snapshot") pair_flag = "--export";
  if (action == "merge") pair_flag = "--restored";
  BackupOptions options;
  // Options are parsed before the action is known to exist, so a bad option is reported ahead of
  // "unknown action".
  if (auto problem = read_backup_options(args, pair_flag, options); !problem.empty())
    return backup_usage_error(problem);

  if (action == "validate") {
    if (!options.file || !options.schema)
      return backup_usage_error("validate needs FILE and --schema\n");
    auto valid = backup_database::validate_backup_database(*options.file, *options.schema);
    if (!valid) return print_error(valid.error().message);
    print_line("null");
    return 0;
  }
  if (action == "sessions") {
    if (!options.file) return backup_usage_error("sessions needs FILE\n");
    return sessions(*options.file);
  }
  // Past this test the action is snapshot or merge, which is why the last return can call merge
  // without comparing again.
  if (action != "snapshot" && action != "merge") return backup_usage_error("unknown action\n");
  const auto data_dir = data_dir_option(options.data_dir);
  if (!data_dir) return print_error(platform::kDataDirNotAbsolute);
  if (action == "snapshot") {
    // The shared parser takes a bare word for any of its actions, so snapshot has to refuse one
    // itself.
    if (options.file) return backup_usage_error("snapshot takes no FILE\n");
    return snapshot(*data_dir, options);
  }
  if (!options.file || !options.backup_id)
    return backup_usage_error("merge needs FILE and --backup-id\n");
  return merge(*data_dir, options);
}

}  // namespace varnell_devtools
