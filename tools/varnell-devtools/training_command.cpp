// varnell-devtools training restore FILE --backup-id ID [--session OLD=NEW]... [--data-dir DIR]
//
// Stands in for the backup restore's training step: reads FILE as a backup's "training.json"
// and merges its goals into the data directory's file, each goal's session re-pointed by the
// --session pairs as the database merge would report them. Prints {"added":N,"skipped":M};
// a refusal is "error: TEXT" (exit 1); bad arguments exit 2.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "data_dir_option.h"
#include "input_text.h"
#include "json/json.h"
#include "output.h"
#include "pair_option.h"
#include "platform/data_dir.h"
#include "training/training_file.h"
#include "training/training_restore.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;

constexpr std::string_view kTrainingUsage =
    "usage: varnell-devtools training restore FILE --backup-id ID [--session OLD=NEW]..."
    " [--data-dir DIR]\n";

int training_usage_error(std::string_view text) {
  return varnell_devtools::usage_error(kTrainingUsage, text);
}

struct TrainingOptions {
  std::optional<std::string> file;
  std::optional<std::string> backup_id;
  std::optional<std::filesystem::path> data_dir;
  std::map<std::string, std::string> sessions;
};

// An empty text when the arguments after the action parse.
std::string read_training_options(Args args, TrainingOptions& options) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--data-dir" && has_value) {
      options.data_dir = args[++i];
    } else if (arg == "--backup-id" && has_value) {
      options.backup_id = args[++i];
    } else if (arg == "--session" && has_value) {
      if (!add_pair(args[++i], options.sessions)) return "--session needs OLD=NEW\n";
    } else if (!arg.starts_with("--") && !options.file) {
      options.file = std::string(arg);
    } else {
      return "unexpected argument: " + std::string(arg) + "\n";
    }
  }
  if (!options.file || !options.backup_id) return "restore needs FILE and --backup-id\n";
  return {};
}

}  // namespace

int run_training(Args args) {
  if (args.empty() || std::string_view(args[0]) != "restore") return training_usage_error("");
  TrainingOptions options;
  if (auto problem = read_training_options(args, options); !problem.empty())
    return training_usage_error(problem);
  const auto data_dir = data_dir_option(options.data_dir);
  if (!data_dir) return print_error(platform::kDataDirNotAbsolute);

  // One byte past the limit, so that a larger file is refused by the parser's own words.
  auto text = read_file_text(*options.file, training::kMaxTrainingDataBytes + 1);
  if (!text) {
    if (text.error() == *options.file + " is too large")
      return print_error(training::kTrainingDataTooLarge);
    return print_error(text.error());
  }
  auto goals = training::parse_training_data(*text);
  if (!goals) return print_error(goals.error());
  auto restored = training::restore_training_goals(*data_dir, std::move(*goals), *options.backup_id,
                                                   options.sessions);
  if (!restored) return print_error(restored.error());
  json::Writer out;
  out.begin_object();
  out.key("added").uinteger(restored->added);
  out.key("skipped").uinteger(restored->skipped);
  out.end_object();
  std::printf("%s\n", out.text().c_str());
  return 0;
}

}  // namespace varnell_devtools
