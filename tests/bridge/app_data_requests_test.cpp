/*
 * Sends the app_info and reset_app_data requests through the bridge into temporary data folders
 * and checks both the answers and the files left behind. Two name tables state what a reset
 * removes and what it keeps. Further tests cover symbolic links, a failed training lock and a
 * database connection that stays open across the reset. The car catalogue, the training lock and
 * the database replacement count are shared by the whole process, so tests compare with a value
 * read beforehand or run in a child process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/app_info_requests.h"
#include "bridge/bridge.h"
#include "cars/car_catalog.h"
#include "json/json.h"
#include "model/game_id.h"
#include "storage/db/database_replaced.h"
#include "storage/db/session_rows.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"
#include "support/lap_rows.h"
#include "support/paths.h"
#include "training/training_lock.h"

namespace varnell_core::bridge {
namespace {

namespace fs = std::filesystem;
using Kind = BridgeOutcome::Kind;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

// Passes the bridge an empty command sink; params default to an empty object.
BridgeOutcome ask(const fs::path& dir, std::string_view method,
                  const json::Value& params = json::Value::object()) {
  return bridge_call(method, params, dir, CommandSink{});
}

TEST(AppInfo, AnswersItsSevenKeys) {
  TempDir dir;
  const auto answer = ask(dir.path(), "app_info");
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  // The answer is compared as text on both sides of the data folder's path, which differs in each
  // run. This also pins the order of the keys.
  const std::string prefix =
      R"({"appVersion":"0.7.0","carCount":)" + std::to_string(cars::car_count()) +
      R"(,"carDatabaseVersion":"gt7info-2026-09","channelCount":258,"dataDir":)";
  const std::string text = json::dump(answer.value);
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_EQ(answer.value.at("dataDir"), dir.path().string());
  EXPECT_TRUE(text.ends_with(
      R"(,"platform":"linux","protocolSupport":[{"packet":"A","size":296,"supported":true},)"
      R"({"packet":"B","size":316,"supported":true},{"packet":"~","size":344,"supported":true},)"
      R"({"packet":"C","size":368,"supported":true}]})"))
      << text;
  // The count above is compared with the catalogue itself, so an empty catalogue would agree with
  // it; this rules that out.
  EXPECT_GT(cars::car_count(), 0u);
}

TEST(AppInfo, CountsAnOverrideFileAddedAfterTheFirstAnswer) {
  TempDir dir;
  const auto before = ask(dir.path(), "app_info");
  ASSERT_EQ(before.kind, Kind::Value) << before.error;
  // Taken from an answer and not written as a constant, so the test holds whatever the catalogue's
  // size.
  const std::uint64_t built_in = before.value.at("carCount").get<std::uint64_t>();
  write_file(dir / "cars.override.json", R"({"2000000001":{"name":"Late Car","maker":"M"}})");
  const auto after = ask(dir.path(), "app_info");
  ASSERT_EQ(after.kind, Kind::Value) << after.error;
  EXPECT_EQ(after.value.at("carCount").get<std::uint64_t>(), built_in + 1);
  // Published for good: removing the file changes nothing.
  fs::remove(dir / "cars.override.json");
  EXPECT_EQ(ask(dir.path(), "app_info").value.at("carCount").get<std::uint64_t>(), built_in + 1);
}

// What the reset removes and what it keeps, laid out once.
const char* const kRemoved[] = {
    "settings.json",
    "settings.bak1",
    "settings.tmp",
    "settings.tmp-0123456789abcdef",
    "dashboard.json",
    "dashboard.bak1",
    "dashboard.bak5",
    "dashboard.tmp-00000000000000aa",
    "dashboard-f1.json",
    "dashboard-f1.bak3",
    "dashboard-f1.tmp-00000000000000bb",
    "dashboard-iracing.json",
    "dashboard-iracing.bak5",
    "training.json",
    "training.bak1",
    "training.tmp",
    "training.tmp-0000000000000001",
    "gt7.db",
    "gt7.db-wal",
    "gt7.db-shm",
    "recordings/a.gt7rec",
    "recordings/sub/b.gt7rec",
    "tracks/t.json",
    "tracks-f1/t.json",
    "tracks-iracing/x/t.json",
    "versions/1734567890123.json",
    "versions/1734567890123.meta",
    "versions-acevo/1.json",
    "discord.json",
    "discord.json.tmp-0123456789abcdef",
};
// Several of these are near misses of removed names: dashboard.bak5 goes but dashboard.bak6 stays,
// settings.json goes but settings-old.json stays. A reset that matched by prefix alone would fail
// here.
const char* const kKept[] = {
    "logs/gt7.log",
    "track-packs/world.json.gz",
    "models/ggml-base-q5_1.bin",
    "backups/a.gt7backup",
    "gt7.pending.json",
    "gt7.rejected.jsonl",
    "cars.override.json",
    "dashboard.bak6",
    "settings-old.json",
};

TEST(ResetAppData, RemovesTheUsersDataAndKeepsEverythingElse) {
  TempDir dir;
  // Each file holds its own name, so a kept file that was swapped or rewritten shows up when read
  // back. The text in gt7.db is no database, and the reset must remove it all the same.
  for (const char* name : kRemoved) write_file(dir / name, std::string("[\"") + name + "\"]");
  for (const char* name : kKept) write_file(dir / name, std::string("kept ") + name);
  // The count belongs to the process and other tests move it too, so only the difference is
  // checked: one reset adds exactly one.
  const auto replaced = storage::db::database_replaced_count();
  const auto answer = ask(dir.path(), "reset_app_data");
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  EXPECT_TRUE(answer.value.is_null());
  // symlink_status looks at the name itself, so a dangling link would still count as present.
  for (const char* name : kRemoved)
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
  for (const char* folder :
       {"recordings", "tracks", "tracks-f1", "tracks-iracing", "versions", "versions-acevo"})
    EXPECT_FALSE(fs::exists(dir / folder)) << folder;
  for (const char* name : kKept) EXPECT_EQ(read_file(dir / name), std::string("kept ") + name);
  // The test does not write this file: it appears during the reset and stays afterwards.
  EXPECT_TRUE(fs::exists(dir / "varnell.lock"));
  EXPECT_EQ(storage::db::database_replaced_count(), replaced + 1);
  EXPECT_TRUE(ask(dir.path(), "load_app_settings").value.is_null());
  // After the reset, the requests of each game must answer as they do in a new folder: no versions
  // and no document.
  for (const auto game : model::all_game_ids()) {
    const json::Value params = {{"game", model::game_id_str(game)}};
    EXPECT_EQ(json::dump(ask(dir.path(), "version_list", params).value), "[]");
    EXPECT_TRUE(ask(dir.path(), "load_document", params).value.is_null());
  }
}

TEST(ResetAppData, WithNoDataAnswersNull) {
  TempDir dir;
  // The folder "fresh" was never created, so a missing data folder counts as having no data and
  // not as an error.
  const auto answer = ask(dir.path() / "fresh", "reset_app_data");
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  EXPECT_TRUE(answer.value.is_null());
}

// Links in place of the folders and files the reset removes: each link goes, what it points
// to stays byte for byte.
TEST(ResetAppData, RemovesLinksAndNeverWhatTheyPointTo) {
  TempDir dir;
  TempDir outside;
  write_file(outside / "recs/r.gt7rec", "recording");
  write_file(outside / "tracks/t.json", "track");
  write_file(outside / "versions/1.json", "{}");
  write_file(outside / "settings.json", "{\"outside\":1}");
  write_file(outside / "lone.json", "lone");
  fs::create_symlink(outside / "recs", dir / "recordings");
  fs::create_symlink(outside / "tracks", dir / "tracks-f1");
  fs::create_symlink(outside / "versions", dir / "versions");
  fs::create_symlink(outside / "settings.json", dir / "settings.json");
  // A real folder that holds links, unlike the linked ones above: the removal has to go into it
  // and must delete the two links without following them.
  fs::create_directories(dir / "tracks");
  fs::create_symlink(outside / "lone.json", dir / "tracks/link.json");
  fs::create_symlink(outside / "recs", dir / "tracks/folder-link");
  ASSERT_EQ(ask(dir.path(), "reset_app_data").kind, Kind::Value);
  // A plain exists would follow a link and report on its target; symlink_status tells whether the
  // link itself is gone.
  for (const char* name : {"recordings", "tracks-f1", "versions", "settings.json", "tracks"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
  EXPECT_EQ(read_file(outside / "recs/r.gt7rec"), "recording");
  EXPECT_EQ(read_file(outside / "tracks/t.json"), "track");
  EXPECT_EQ(read_file(outside / "versions/1.json"), "{}");
  EXPECT_EQ(read_file(outside / "settings.json"), "{\"outside\":1}");
  EXPECT_EQ(read_file(outside / "lone.json"), "lone");
}

// Marks the process's training lock failed, then resets: 0 when the reset was refused with
// the lock's text and removed nothing.
int reset_with_a_failed_training_lock(const fs::path& dir) {
  // The exception is thrown while the lock is held, so the lock is released during unwinding, and
  // that marks it failed. The empty catch is enough because only the mark is wanted.
  try {
    auto held = training::training_lock().take();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  const auto answer = ask(dir, "reset_app_data");
  // Separate codes show in the exit status which check failed: 1 for the answer, 2 for a file that
  // is gone.
  if (answer.kind != Kind::Error || answer.error != "poisoned lock: another task failed inside")
    return 1;
  for (const char* name : kRemoved)
    if (!fs::exists(dir / name)) return 2;
  return 0;
}

// The process's lock keeps its mark for good: the check runs in a child process.
TEST(ResetAppData, AFailedTrainingLockRemovesNothing) {
  TempDir dir;
  for (const char* name : kRemoved) write_file(dir / name, "x");
  // The child's exit code carries the result: 0 passes, and the failed mark ends with the child,
  // so later tests can still take the lock.
  EXPECT_EXIT(std::exit(reset_with_a_failed_training_lock(dir.path())),
              ::testing::ExitedWithCode(0), "");
}

// A connection kept across requests, as the session writer keeps one: it compares the
// database's replacement count before each write and reopens when it moved.
struct LongLivedWriter {
  explicit LongLivedWriter(fs::path dir) : dir_(std::move(dir)) {}
  void store(const std::string& session, const std::string& lap) {
    // The old connection is closed first, and the count is read before the new one opens. A
    // replacement that falls between the two steps then leaves seen_ behind the count, and the
    // next store reopens once more. Read afterwards, the count would hide it.
    if (!db_ || seen_ != storage::db::database_replaced_count()) {
      db_.reset();
      seen_ = storage::db::database_replaced_count();
      db_.emplace(varnell_test::rows::open_db(dir_));
    }
    // Repeated for every lap because a new database does not hold the session's row yet.
    ASSERT_TRUE(storage::db::ensure_live_session(*db_, session));
    ASSERT_TRUE(storage::laps::store_lap(*db_, session,
                                         varnell_test::laps::clean_lap(lap, 1, 90'000), 1,
                                         std::nullopt, std::nullopt));
  }
  fs::path dir_;
  // The starting value does not matter: while db_ is empty, the first store opens a connection
  // anyway.
  std::uint64_t seen_ = 0;
  std::optional<storage::db::SessionDatabase> db_;
};

// Opens its own connection by path, so it reads the file that now has the name "gt7.db" and not
// the one a writer may still hold open.
std::vector<std::string> stored_lap_ids(const fs::path& dir) {
  auto db = varnell_test::rows::open_db(dir);
  std::vector<std::string> ids;
  auto statement = db.prepare("SELECT lap_id FROM stored_laps ORDER BY lap_id");
  if (!statement) throw std::runtime_error(statement.error().message);
  while (true) {
    auto row = statement->step();
    if (!row || !*row) break;
    auto id = statement->optional_text(0);
    // A read error and a NULL id both become "", which matches no lap id the test stores.
    ids.push_back(id && *id ? **id : "");
  }
  return ids;
}

// Regression: the reset removed "gt7.db" under the writer's open connection, which went on
// storing laps into the removed file. The mark makes the next store reach the new file.
TEST(ResetAppData, ALapStoredAfterTheResetIsInTheNewDatabase) {
  TempDir dir;
  LongLivedWriter writer(dir.path());
  writer.store("S", "before");
  ASSERT_EQ(stored_lap_ids(dir.path()), std::vector<std::string>{"before"});
  ASSERT_EQ(ask(dir.path(), "reset_app_data").kind, Kind::Value);
  // The writer still holds its connection here, although the file's name is gone.
  ASSERT_FALSE(fs::exists(dir / "gt7.db"));
  // If the count was n at the first store, it is now n + 1, so the writer reopens. The list then
  // holds "after" alone, since "before" went with the old file.
  writer.store("S", "after");
  EXPECT_EQ(stored_lap_ids(dir.path()), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace varnell_core::bridge
