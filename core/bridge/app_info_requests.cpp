#include "bridge/app_info_requests.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "bridge/request.h"
#include "bridge/request_database.h"
#include "cars/car_catalog.h"
#include "cars/car_database_version.h"
#include "documents/dashboard_file_name.h"
#include "documents/document_store.h"
#include "documents/version_store.h"
#include "games/game_registry.h"
#include "gt7/protocol/raw/packet_type.h"
#include "log/file_logger.h"
#include "log/log_tail.h"
#include "normalized/catalogue_json.h"
#include "normalized/channel_ids.h"
#include "storage/db/database_replaced.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"
#include "storage/library/storage_usage.h"
#include "track/library/track_library.h"
#include "training/training_file.h"
#include "training/training_lock.h"
#include "util/data_dir_lock.h"
#include "util/file_names.h"
#include "util/os_error.h"
#include "util/remove_tree.h"
#include "util/unicode.h"
#include "varnell_core.h"

namespace varnell_core::bridge {

namespace {

namespace fs = std::filesystem;

// A document of the data directory with its copies 1 to 5 and every temporary file of the
// safe writer ("<stem>.tmp" and "<stem>.tmp-<hex>"). Failures are ignored.
// The Discord bot's settings and the safe writer's temporary files of them.
constexpr std::string_view kDiscordSettingsName = "discord.json";
constexpr std::string_view kDiscordTemporaryName = "discord.json.tmp";

void remove_document(const fs::path& data_dir, std::string_view name) {
  const fs::path path = data_dir / name;
  (void)util::remove_entry(data_dir, name);
  for (int copy = 1; copy <= 5; ++copy)
    (void)util::remove_entry(
        data_dir, util::with_extension(path, "bak" + std::to_string(copy)).filename().string());
  (void)util::remove_entries_starting(data_dir,
                                      util::with_extension(path, "tmp").filename().string());
}

// The training files, stopping at the first failure that is not a missing file.
Status<> remove_training_files(const fs::path& data_dir) {
  for (std::string_view name : {training::kTrainingFileName, training::kTrainingCopyName}) {
    const int error = util::remove_entry(data_dir, name);
    if (error != 0 && error != ENOENT) return fail(util::os_message(error));
  }
  if (const int error = util::remove_entries_starting(data_dir, training::kTrainingTemporaryName))
    return fail(util::os_message(error));
  return Unit{};
}

void remove_database_files(const fs::path& data_dir) {
  for (std::string_view name : {"gt7.db", "gt7.db-wal", "gt7.db-shm"})
    (void)util::remove_entry(data_dir, name);
  storage::db::mark_database_replaced();
}

// {"appVersion", "carCount", "carDatabaseVersion", "channelCount", "dataDir", "platform",
// "protocolSupport"}: the car count after the data directory's "cars.override.json" is
// loaded (a no-op once the process published one), so the tool counts as the app does.
Result<json::Value> app_info_request(const Request& request) {
  cars::load_car_catalog_until_published(request.data_dir);
  json::Value protocols = json::Value::array();
  for (const auto type : gt7::protocol::raw::kPacketTypes) {
    json::Value entry = json::Value::object();
    entry["packet"] = std::string(1, gt7::protocol::raw::heartbeat_byte(type));
    entry["size"] = static_cast<std::uint64_t>(gt7::protocol::raw::packet_size(type));
    entry["supported"] = true;
    protocols.push_back(std::move(entry));
  }
  json::Value out = json::Value::object();
  out["appVersion"] = varnell_core::version();
  out["carCount"] = static_cast<std::uint64_t>(cars::car_count());
  out["carDatabaseVersion"] = cars::kCarDatabaseVersion;
  out["channelCount"] = static_cast<std::uint64_t>(normalized::kChannelCount);
  out["dataDir"] = request.data_dir.string();
  out["platform"] = log::platform_name();
  out["protocolSupport"] = std::move(protocols);
  return out;
}

// Removes the user's data, under the training lock and then the data directory's lock for
// the whole reset: the training files (a failure other than a missing file stops the reset
// with the operating system's text), the settings, every game's dashboard with its copies
// and temporaries, "gt7.db" with its journal files (marked replaced for a connection kept
// across requests), "recordings", every game's learned tracks and versions. Links are
// removed, never followed; "discord.json" with its temporary files too, so the bot's token
// goes with the user's data (the key that sealed it is the user's, outside the data
// directory). Kept: "logs", "track-packs", "models", "backups", the session writer's journal
// files, "cars.override.json" and "varnell.lock". Null, or
// kPoisonedLock with nothing removed when the training lock is marked failed.
Result<json::Value> reset_app_data_request(const Request& request) {
  const fs::path& dir = request.data_dir;
  VARNELL_ASSIGN_OR_RETURN(const auto training_held, training::training_lock().take());
  VARNELL_ASSIGN_OR_RETURN(const auto dir_held, util::lock_data_dir(dir));

  VARNELL_TRY(remove_training_files(dir));
  remove_document(dir, documents::dashboard_file_name(model::GameId::Gt7));
  remove_document(dir, documents::kSettingsFileName);
  remove_database_files(dir);
  (void)util::remove_entry(dir, kDiscordSettingsName);
  (void)util::remove_entries_starting(dir, kDiscordTemporaryName);
  (void)util::remove_entry(dir, storage::library::kRecordingsFolderName);
  for (const auto game : model::all_game_ids()) {
    remove_document(dir, documents::dashboard_file_name(game));
    (void)util::remove_entry(dir, track::library::learned_track_dir(dir, game).filename().string());
    (void)util::remove_entry(dir, documents::versions_dir(dir, game).filename().string());
  }
  return json::Value(nullptr);
}

// The most of the log that diagnostic_log answers.
constexpr std::size_t kDiagnosticLogBytes = 2'097'152;
// The end of the log files of the data directory's "logs" as a JSON string: at most
// kDiagnosticLogBytes of "gt7.log.1" then "gt7.log" (log::read_log_tail: from a line start
// when bytes were cut), invalid UTF-8 shown as U+FFFD; "" without files.
Result<json::Value> diagnostic_log_request(const Request& request) {
  return json::Value(
      util::utf8_lossy(log::read_log_tail(log::logs_dir(request.data_dir), kDiagnosticLogBytes)));
}

// {"games": the game registry, "sharedMemory": true}.
Result<json::Value> games_request(const Request&) { return games::games_request_answer(); }

// {"channels": the 258 channel entries in catalogue order}.
Result<json::Value> registry_request(const Request&) {
  return normalized::registry_request_answer();
}

// {"dataDir", "recordingsBytes", "sessions"}: the stored session data of "gt7.db"; zeros,
// never an error, when the database cannot be opened.
Result<json::Value> storage_info_request(const Request& request) {
  storage::library::StorageSummary summary;
  // Without a readable database the folder holds nothing to count.
  auto counted = on_request_database(request.data_dir, [](auto& database) {
    return Result<storage::library::StorageSummary>(storage::library::storage_summary(database));
  });
  if (counted) summary = *counted;
  json::Value out = json::Value::object();
  out["dataDir"] = request.data_dir.string();
  // Unsigned in the answer: a crafted file's negative sizes count as nothing.
  out["recordingsBytes"] = static_cast<std::uint64_t>(std::max<std::int64_t>(summary.bytes, 0));
  out["sessions"] = static_cast<std::uint64_t>(std::max<std::int64_t>(summary.sessions, 0));
  return out;
}

constexpr Method kAppInfoMethods[] = {
    {"app_info", app_info_request, {.overlay = Overlay::Forwarded}},
    {"diagnostic_log", diagnostic_log_request},
    {"reset_app_data", reset_app_data_request},
    {"games", games_request, {.overlay = Overlay::Forwarded}},
    {"registry", registry_request, {.overlay = Overlay::Forwarded}},
    {"storage_info", storage_info_request},
};

}  // namespace

std::span<const Method> app_info_methods() { return kAppInfoMethods; }

}  // namespace varnell_core::bridge
