/*
 * Drives the backup requests for export, preview, restore and discard through their dispatch, then
 * calls the job functions beneath them directly, against real folders on disk. Each test builds
 * its own BackupRig, queues dialog answers before the request that consumes them, and waits for
 * the outcome. An exported archive feeds a preview, which stages a copy in the cache root under a
 * token, and a restore spends that token. Besides the answer, tests look at what is left behind:
 * names in the cache root, the engine's count of entered operations and the shell's
 * data_operation.
 */
#include "app/native/backup/backup_requests.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <memory>

#include "app/lib/dataop/data_operation.h"
#include "app/lib/state/scripted_dialogs.h"
#include "app/native/backup/backup_jobs.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/native/backup/staging.h"
#include "backup/validation/open_archive.h"
#include "json/json.h"
#include "storage/db/session_database.h"
#include "support/flushing_window.h"
#include "support/maintenance_engine.h"
#include "support/manual_clock.h"
#include "support/native_rows.h"
#include "support/paths.h"
#include "support/shell_fixture.h"
#include "util/uuid.h"

namespace varnell_app::native::backup {
namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
namespace runtime = varnell_app::lib::runtime;
namespace state = varnell_app::lib::state;
using Kind = varnell_core::bridge::BridgeOutcome::Kind;
using Outcome = varnell_core::bridge::BridgeOutcome;
using namespace std::chrono_literals;

// Both the dispatch and the jobs answer this text, so the dispatch tests and the job tests share
// the constant.
constexpr const char* kFollowing = "backup unavailable while following a driver";
// Answered for a token that was already spent as well as for one that aged out; a caller cannot
// tell the two apart.
constexpr const char* kExpired = "backup preview expired; choose the file again";

// A shell over a small real data directory ("gt7.db" and "settings.json"), a cache root, a
// manual clock for the store, scripted dialogs, an engine that grants maintenance and a main
// window that saves at once.
struct BackupRig {
  varnell_test::TempDir data;
  varnell_test::TempDir cache_parent;
  varnell_test::TempDir out;
  // Only a path: the rig does not create the folder, so a test can see whether a request did. It
  // must stay below cache_parent, which its initializer reads.
  fs::path cache = cache_parent.path() / "com.varnell.app";
  // Declared before the fixture, which is given its address, so the clock is destroyed after it.
  varnell_test::ManualClock clock;
  std::shared_ptr<state::ScriptedDialogs> dialogs = std::make_shared<state::ScriptedDialogs>();
  std::unique_ptr<varnell_test::ShellFixture> fixture;
  std::unique_ptr<varnell_test::MaintenanceEngine> engine;
  std::shared_ptr<varnell_test::FlushingWindow> main;
  std::unique_ptr<runtime::Runtime> rt;

  // The order matters: the data files exist before the shell is built over them, the engine and
  // the window both need the shell, and the runtime starts last, once everything a request may
  // touch is in place.
  BackupRig() {
    varnell_test::write_file(data.path() / "settings.json", R"({"lang":"en"})");
    EXPECT_TRUE(varnell_core::storage::db::open_database_in(data.path()));
    fixture = std::make_unique<varnell_test::ShellFixture>(
        data.path(), nullptr, nullptr, varnell_test::backup_parts(cache, &clock, dialogs));
    engine = std::make_unique<varnell_test::MaintenanceEngine>(*fixture);
    main = std::make_shared<varnell_test::FlushingWindow>(shell().main_flush,
                                                          varnell_test::FlushingWindow::Answer::Ok);
    // Subscribed as "main" so that the notices sent to the main window can be read back through
    // main->texts().
    state::store_subscriber(*shell().subscribers, "main", main);
    rt = runtime::Runtime::start({2, 2}).value();
  }
  // Runs before any member is destroyed, so the runtime is stopped while the shell, engine and
  // window still exist. The window's answers are joined after that.
  ~BackupRig() {
    rt->stop();
    main->join_answers();
  }
  state::Shell& shell() { return *fixture->shell; }

  // Runs one request as a task on the runtime and blocks the calling thread until the promise is
  // filled, so a test can inspect the shell and the disk straight after the answer.
  Outcome call(const std::string& method, const json::Value& params) {
    std::promise<Outcome> answer;
    // Captures nothing on purpose: a coroutine frame keeps its parameters but not the lambda
    // object's captures. The method and parameters are taken by value, so the frame owns its
    // copies.
    auto task = [](runtime::Runtime& r, state::Shell& s, std::string m, json::Value p,
                   std::promise<Outcome>& out) -> runtime::Task<void> {
      out.set_value(co_await varnell_test::call_native_row(backup_requests(), r, s, m, p));
    };
    runtime::spawn(*rt, task(*rt, shell(), method, params, answer));
    return answer.get_future().get();
  }
  Outcome call(const std::string& method, const char* params) {
    return call(method, json::Value::parse(params));
  }

  // The names in the cache root (none when it was never made).
  std::vector<std::string> cache_names() {
    std::vector<std::string> names;
    // With an error_code the iterator's constructor gives an end iterator for a missing folder
    // instead of throwing. The names come in no particular order, so tests count them or read the
    // only one.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cache, ignored))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // An export of the data directory, written by the export request itself.
  fs::path exported(const std::string& name = "Varnell.gt7backup") {
    const fs::path path = out.path() / name;
    // Queued before the call because the request asks the dialog while it runs. Each use of this
    // helper also enters the engine once, which is why later tests expect a count of 1 and not 0.
    dialogs->queue_answer(path.string());
    const Outcome answer = call("backup_export", R"({"includeRecordings":true})");
    // A function that returns a value cannot use the ASSERT macros, so a failed export is recorded
    // here and the path is returned all the same.
    EXPECT_EQ(answer.kind, Kind::Value) << answer.error;
    return path;
  }
};

// An outcome of another kind gives a marker text, so a comparison with an expected error fails
// visibly instead of comparing an unset error.
std::string outcome_error(const Outcome& outcome) {
  return outcome.kind == Kind::Error ? outcome.error : "(not an error)";
}

// Names must match whole and in case: a trailing letter, a changed capital, another request's name
// and an empty name all come back as NotHandled, which is a different kind from Error.
TEST(BackupDispatch, OnlyTheFourExactNamesAreHandled) {
  BackupRig rig;
  for (const char* method :
       {"backup_exports", "Backup_export", "backup_Preview", "list_sessions", ""})
    EXPECT_EQ(rig.call(method, "{}").kind, Kind::NotHandled) << method;
  EXPECT_TRUE(rig.dialogs->asked().empty());
}

// The parameters are wrong for some of these methods: "{}" lacks a field that export and discard
// need, and preview refuses null. Getting the follow text instead shows that the follow flag is
// read before the parameters.
TEST(BackupDispatch, FollowingRefusesAllFourBeforeReadingAnything) {
  BackupRig rig;
  rig.shell().remote->following = true;
  for (const char* method :
       {"backup_export", "backup_preview", "backup_restore", "backup_discard"}) {
    EXPECT_EQ(outcome_error(rig.call(method, "null")), kFollowing) << method;
    EXPECT_EQ(outcome_error(rig.call(method, "{}")), kFollowing) << method;
  }
  EXPECT_TRUE(rig.dialogs->asked().empty());
}

// A refused read opens no dialog, starts no job and leaves the store as it was.
TEST(BackupDispatch, ParameterErrorsOpenNoDialog) {
  BackupRig rig;
  // Parameters may be an object or an array in field order, and both forms are strict. An integer
  // is not taken for a boolean, null does not stand for an empty object, and an array must have
  // the exact length: one element is too many for preview and too few for restore, which needs 2.
  const struct {
    const char* method;
    const char* params;
    const char* error;
  } cases[] = {
      {"backup_export", "{}", "missing field `includeRecordings`"},
      {"backup_export", R"({"includeRecordings":true,"extra":1})",
       "unknown field `extra`, expected `includeRecordings`"},
      {"backup_export", R"({"includeRecordings":1})",
       "invalid type: integer `1`, expected a boolean"},
      {"backup_preview", "null", "invalid type: null, expected struct EmptyParams"},
      {"backup_preview", R"({"a":1})", "unknown field `a`, there are no fields"},
      {"backup_preview", "[1]", "invalid length 1, expected fewer elements in array"},
      {"backup_restore", R"({"token":"t"})", "missing field `options`"},
      {"backup_restore", R"({"options":{}})", "missing field `token`"},
      {"backup_restore", R"({"token":"t","options":null})",
       "invalid type: null, expected struct Options"},
      {"backup_restore", R"(["t"])",
       "invalid length 1, expected struct RestoreParams with 2 elements"},
      {"backup_discard", "{}", "missing field `token`"},
      {"backup_discard", R"({"token":5})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome_error(rig.call(c.method, c.params)), c.error) << c.params;
  EXPECT_TRUE(rig.dialogs->asked().empty());
  // A zero here means that no refused request got as far as a data operation.
  EXPECT_EQ(rig.engine->entered, 0);
}

TEST(BackupDispatch, CancelledDialogsAnswerWithoutAJob) {
  BackupRig rig;
  // No answer is queued, so each dialog comes back as cancelled. The array form "[true]" sets
  // includeRecordings by position.
  const Outcome export_answer = rig.call("backup_export", "[true]");
  ASSERT_EQ(export_answer.kind, Kind::Value);
  EXPECT_EQ(json::dump(export_answer.value), R"({"saved":false})");
  const Outcome preview_answer = rig.call("backup_preview", "[]");
  ASSERT_EQ(preview_answer.kind, Kind::Value);
  // The two cancels differ: an export reports saved as false, while a preview answers null.
  EXPECT_TRUE(preview_answer.value.is_null());
  const auto asked = rig.dialogs->asked();
  // Asserted, not expected, because the lines below index both entries. They are in call order:
  // the save dialog of the export, then the open dialog of the preview.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].filter_name, "Varnell backup");
  EXPECT_EQ(asked[0].ext, "gt7backup");
  EXPECT_EQ(asked[0].default_name, std::optional<std::string>("Varnell.gt7backup"));
  EXPECT_FALSE(asked[1].save);
  EXPECT_EQ(asked[1].default_name, std::nullopt);
  EXPECT_EQ(rig.engine->entered, 0);
  EXPECT_TRUE(rig.cache_names().empty());
}

TEST(BackupDispatch, ExportSavesAnArchiveThatOpensAndLeavesNoFolder) {
  BackupRig rig;
  const fs::path path = rig.out.path() / "Varnell.gt7backup";
  rig.dialogs->queue_answer(path.string());
  const Outcome answer = rig.call("backup_export", R"({"includeRecordings":true})");
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  EXPECT_EQ(answer.value.at("saved"), true);
  const std::string text = json::dump(answer.value);
  // Comparing the start of the dumped text pins the order of the members too, not just their
  // presence.
  EXPECT_TRUE(text.starts_with(R"({"preview":{"conflictingSessions":0,"manifest":{"appVersion":)"))
      << text;
  EXPECT_TRUE(varnell_core::backup::validation::open_backup_archive(path));
  EXPECT_TRUE(rig.cache_names().empty());
  // The root outlives the staging folder that was in it and is open to its owner only. A missing
  // path would not report owner_all, so this also shows that the export created the root.
  EXPECT_EQ((fs::status(rig.cache).permissions() & fs::perms::all), fs::perms::owner_all);
  EXPECT_EQ(rig.engine->entered, 1);
  EXPECT_FALSE(rig.shell().data_operation);
}

// Follows one token through its life: the preview issues it, the restore spends it, a second
// restore is refused and a discard still succeeds.
TEST(BackupDispatch, PreviewRestoreAndTheTokenUsedUp) {
  BackupRig rig;
  const fs::path archive = rig.exported();
  rig.dialogs->queue_answer(archive.string());
  const Outcome preview = rig.call("backup_preview", "{}");
  ASSERT_EQ(preview.kind, Kind::Value) << preview.error;
  const std::string token = preview.value.at("token").get<std::string>();
  // A UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(token.size(), 36u);
  EXPECT_TRUE(preview.value.at("preview").contains("manifest"));
  // Exactly one folder shows that the export before it left none, and makes the index on the next
  // line valid.
  ASSERT_EQ(rig.cache_names().size(), 1u);
  const fs::path staged = rig.cache / rig.cache_names()[0];
  EXPECT_EQ((fs::status(staged).permissions() & fs::perms::all), fs::perms::owner_all);
  EXPECT_EQ((fs::status(staged / "archive.gt7backup").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);

  json::Value params = json::Value::object();
  params["token"] = token;
  // Only settings is named; the options left out do not make the request fail.
  params["options"] = json::Value::parse(R"({"settings":true})");
  // The window may already hold texts from the export, so the restore's notices are those from
  // this index on.
  const std::size_t before = rig.main->texts().size();
  const Outcome restored = rig.call("backup_restore", params);
  ASSERT_EQ(restored.kind, Kind::Value) << restored.error;
  EXPECT_TRUE(restored.value.contains("sessionsAdded"));
  const auto texts = rig.main->texts();
  std::vector<std::string> notices(texts.begin() + static_cast<std::ptrdiff_t>(before),
                                   texts.end());
  // The report announced as answered (the notice lists its members in field order).
  const auto at = std::find_if(notices.begin(), notices.end(), [&](const std::string& text) {
    const json::Value d = json::Value::parse(text).at("d");
    return d.contains("kind") && d.at("kind") == "dataRestored" && d.at("report") == restored.value;
  });
  ASSERT_NE(at, notices.end());
  // The last notice ends maintenance, so the dataRestored notice found above came before it.
  EXPECT_EQ(notices.back(), R"({"t":"notice","d":{"kind":"maintenance","active":false}})");
  EXPECT_TRUE(rig.cache_names().empty());
  EXPECT_EQ(outcome_error(rig.call("backup_restore", params)), kExpired);
  // A discard is sent the token alone. The restore has already spent it, yet the answer is a value
  // and not an error.
  params.erase("options");
  EXPECT_EQ(rig.call("backup_discard", params).kind, Kind::Value);
}

// Two failures at different depths: the junk file can be read but is no archive, while the missing
// path cannot be opened at all and answers the system's own text.
TEST(BackupDispatch, AFailedPreviewKeepsNothing) {
  BackupRig rig;
  const fs::path junk = rig.out.path() / "junk.gt7backup";
  varnell_test::write_file(junk, "not a zip");
  rig.dialogs->queue_answer(junk.string());
  const Outcome answer = rig.call("backup_preview", "{}");
  ASSERT_EQ(answer.kind, Kind::Error);
  EXPECT_TRUE(rig.cache_names().empty());
  // The store is checked beside the disk: a failed preview must not leave an entry whose folder is
  // gone.
  EXPECT_EQ(rig.shell().backup_previews->size(), 0u);
  rig.dialogs->queue_answer((rig.out.path() / "missing").string());
  EXPECT_EQ(outcome_error(rig.call("backup_preview", "{}")),
            "No such file or directory (os error 2)");
  EXPECT_TRUE(rig.cache_names().empty());
}

// The clock moves only when told to, so all four previews have the same age and reach their limit
// together.
TEST(BackupDispatch, AFifthPreviewIsRefusedAndExpiryFreesRoom) {
  BackupRig rig;
  const fs::path archive = rig.exported();
  std::vector<std::string> tokens;
  for (int i = 0; i < 4; ++i) {
    rig.dialogs->queue_answer(archive.string());
    const Outcome preview = rig.call("backup_preview", "{}");
    ASSERT_EQ(preview.kind, Kind::Value) << preview.error;
    tokens.push_back(preview.value.at("token").get<std::string>());
  }
  rig.dialogs->queue_answer(archive.string());
  EXPECT_EQ(outcome_error(rig.call("backup_preview", "{}")),
            "too many backup previews; discard a preview first");
  // Still four and not five: the refused preview's staged copy was removed with it.
  EXPECT_EQ(rig.cache_names().size(), 4u);
  // Discarding a token that was never issued answers null like any other discard.
  json::Value unknown = json::Value::object();
  unknown["token"] = "not-a-token";
  const Outcome discarded = rig.call("backup_discard", unknown);
  ASSERT_EQ(discarded.kind, Kind::Value);
  EXPECT_TRUE(discarded.value.is_null());
  // An entry is expired at exactly 1,800 s, not only past it.
  rig.clock.advance(1800s);
  json::Value taken = json::Value::object();
  taken["token"] = tokens[0];
  taken["options"] = json::Value::object();
  EXPECT_EQ(outcome_error(rig.call("backup_restore", taken)), kExpired);
  // The refused restore named one token, but all four folders are gone: the call purges every
  // expired entry.
  EXPECT_TRUE(rig.cache_names().empty());
  EXPECT_EQ(rig.engine->entered, 1) << "only the export ran a data operation";
}

// A follow that begins once the request is past the dispatch: the jobs refuse before they
// stage or write anything.
TEST(BackupJobs, FollowingIsReadBeforeStaging) {
  BackupRig rig;
  // The export has to come before the flag is set, or it would be refused as well.
  const fs::path archive = rig.exported();
  rig.shell().remote->following = true;
  EXPECT_EQ(backup_preview_job(rig.shell(), archive.string()).error(), kFollowing);
  // This job runs on the test's own thread without the dispatch, so the refusal can only come from
  // the job's own check.
  EXPECT_EQ(backup_export_job(rig.shell(), (rig.out.path() / "x").string(), false).error(),
            kFollowing);
  EXPECT_TRUE(rig.cache_names().empty());
  EXPECT_FALSE(fs::exists(rig.out.path() / "x"));
  EXPECT_EQ(rig.engine->entered, 1) << "the first export only";
}

TEST(BackupJobs, ARunningDataOperationMakesNoFolderAndTheRestoreFolderGoesOnEveryPath) {
  BackupRig rig;
  const fs::path archive = rig.exported();
  auto begun = varnell_app::lib::dataop::begin_data_operation(rig.shell());
  ASSERT_TRUE(begun) << begun.error();
  // Held in an optional so that the operation can be ended at a chosen point by reset(), not at
  // the end of the test.
  std::optional<varnell_app::lib::dataop::DataOperation> held(std::move(begun).value());
  const fs::path target = rig.out.path() / "second.gt7backup";
  auto exported = backup_export_job(rig.shell(), target.string(), false);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(), "a data operation is already running");
  EXPECT_TRUE(rig.cache_names().empty());
  EXPECT_FALSE(fs::exists(target));

  // Staging succeeds while an operation is running; only the job that follows is refused.
  auto staged = stage_backup_archive(rig.shell(), archive.string());
  ASSERT_TRUE(staged) << staged.error();
  // The path is copied out first because the folder is moved into the job, which leaves the source
  // without a path.
  const fs::path folder = staged->path();
  // The job takes the folder over, so it is gone once the job returns, even when the restore never
  // started.
  auto restored = backup_restore_job(rig.shell(), std::move(staged).value(), false, false);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(), "a data operation is already running");
  EXPECT_FALSE(fs::exists(folder));
  held.reset();  // the held operation ends

  rig.shell().remote->following = true;
  // Staging does not look at the follow flag either, so the refusal below is the restore job's
  // own.
  auto following = stage_backup_archive(rig.shell(), archive.string());
  ASSERT_TRUE(following);
  const fs::path second = following->path();
  EXPECT_EQ(backup_restore_job(rig.shell(), std::move(following).value(), true, true).error(),
            kFollowing);
  EXPECT_FALSE(fs::exists(second));
  // Cleared so that the last case fails because of its archive and not because of the follow.
  rig.shell().remote->following = false;

  const fs::path junk = rig.out.path() / "junk";
  // Two bytes are enough to be staged, since staging copies without opening the archive. The
  // restore job is the one that finds it unusable.
  varnell_test::write_file(junk, "PK");
  auto bad = stage_backup_archive(rig.shell(), junk.string());
  ASSERT_TRUE(bad);
  const fs::path third = bad->path();
  EXPECT_FALSE(backup_restore_job(rig.shell(), std::move(bad).value(), false, false));
  EXPECT_FALSE(fs::exists(third));
  // The operation held at the start was reset, so a value left here would come from one of the
  // failed jobs.
  EXPECT_FALSE(rig.shell().data_operation);
  EXPECT_TRUE(rig.cache_names().empty());
}

// An export that cannot write its archive (the session writer holds its journal) fails with
// the writer's text, leaves no folder and never touches the destination.
TEST(BackupJobs, AFailedExportLeavesTheDestinationAndNoFolder) {
  BackupRig rig;
  const fs::path target = rig.out.path() / "old.gt7backup";
  varnell_test::write_file(target, "the previous backup");
  // This file in the data directory is what makes the export fail: it stands for session data not
  // yet saved.
  varnell_test::write_file(rig.data.path() / "gt7.pending.json", "[]");
  auto exported = backup_export_job(rig.shell(), target.string(), true);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(), "session writer has a pending journal; retry after saving completes");
  EXPECT_EQ(varnell_test::read_file(target), "the previous backup");
  EXPECT_TRUE(rig.cache_names().empty());
  EXPECT_FALSE(rig.shell().data_operation);
  // Unlike the refusals in the tests above, this failure happens after maintenance was entered, so
  // the operation also has to be ended on the way out.
  EXPECT_EQ(rig.engine->entered, 1);
}

// A job that throws answers the runtime's text; what it held is still let go: the store's
// failing token source throws inside the preview job, the staged folder goes with it.
TEST(BackupJobs, AThrowingJobAnswersTheRuntimesTextAndLeavesNoFolder) {
  BackupRig rig;
  auto job = [&rig]() -> int {
    // What the export job holds when the archive writer fails abnormally.
    const DataOperationGuard guard(
        varnell_app::lib::dataop::begin_data_operation(rig.shell()).value());
    // Declared after the guard, so unwinding removes the folder first and ends the data operation
    // second.
    const StagingFolder folder = create_staging_folder(rig.shell()).value();
    // Returning a value if the folder is missing makes the assertion on the result fail, so the
    // check for an empty cache root cannot pass merely because nothing was created.
    if (!fs::exists(folder.path())) return 0;
    throw std::runtime_error("disk on fire");
  };
  std::promise<varnell_core::Result<int>> answer;
  auto task = [](runtime::Runtime& r, decltype(job) j,
                 std::promise<varnell_core::Result<int>>& out) -> runtime::Task<void> {
    // blocking_job turns the exception into an error result, its what() text after a fixed prefix,
    // so the promise is filled and the waiting test does not hang.
    out.set_value(co_await runtime::blocking_job<int>(r, std::move(j)));
  };
  runtime::spawn(*rig.rt, task(*rig.rt, std::move(job), answer));
  const auto ran = answer.get_future().get();
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "blocking job failed: disk on fire");
  EXPECT_FALSE(rig.shell().data_operation) << "the guard ended the operation";
  EXPECT_TRUE(rig.cache_names().empty()) << "the folder went with the job";
}

// Leftovers of killed jobs: a staging folder two hours old goes, one a minute old and a
// folder of another name stay; a two-hour-old temporary beside the destination goes.
TEST(BackupJobs, TheSweepTakesOnlyStaleLeftovers) {
  BackupRig rig;
  // No job has run in this rig, so the cache root has to be made by hand.
  fs::create_directories(rig.cache);
  // Moves both file times back by the given age. It has to run after the entry is created, since
  // creating it sets the times to now.
  const auto aged = [](const fs::path& path, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const auto since = when.time_since_epoch();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec =
        static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  const fs::path stale = rig.cache / ("backup-" + varnell_core::util::new_uuid_v4());
  const fs::path fresh = rig.cache / ("backup-" + varnell_core::util::new_uuid_v4());
  // Has the prefix but no UUID after it. It is made as old as the stale folder, so only its name
  // can save it.
  const fs::path keep = rig.cache / "backup-keep";
  for (const auto& folder : {stale, fresh, keep}) fs::create_directory(folder);
  aged(stale, 7200s);
  aged(fresh, 60s);
  aged(keep, 7200s);
  // The destination itself is never created; the sweep needs just its folder and file name to find
  // temporaries beside it.
  const fs::path destination = rig.out.path() / "x.gt7backup";
  const fs::path beside =
      rig.out.path() / (".x.gt7backup." + varnell_core::util::new_uuid_v4() + ".tmp");
  varnell_test::write_file(beside, "half");
  aged(beside, 7200s);
  // Without a destination the sweep stays within the cache root, so the old temporary in the other
  // folder survives until the second call names its destination.
  sweep_backup_leftovers(rig.shell());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_TRUE(fs::exists(beside));
  sweep_backup_leftovers(rig.shell(), destination.string());
  EXPECT_FALSE(fs::exists(beside));
}

}  // namespace
}  // namespace varnell_app::native::backup
