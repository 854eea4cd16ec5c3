/*
 * Exercises the start-up helpers one by one, without opening a window: choosing the data folder,
 * looking up page assets, pausing the ranking, and reading arguments, update settings and drive
 * scripts. Cases that touch the disk build their own temporary folder, so no case depends on
 * another's files or order. Most helpers hand back either a value or an error text. The cases take
 * the value where success is expected, and compare the text where the exact reason for a refusal
 * matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/config/app_config.h"
#include "app/startup/closures.h"
#include "app/startup/data_dir.h"
#include "app/startup/drive.h"
#include "app/startup/run.h"
#include "app/startup/setup.h"
#include "app/updater/backend/update_settings.h"
#include "app/updater/updater_settings.h"
#include "log/log.h"
#include "support/paths.h"

namespace {

namespace startup = varnell_app::startup;
namespace fs = std::filesystem;

using varnell_test::TempDir;

TEST(ResolveDataDir, UsesThePlatformDirectoryAndCreatesIt) {
  TempDir temp;
  const fs::path dir = temp.path() / "share" / "com.varnell.app";
  EXPECT_EQ(startup::resolve_data_dir(dir, temp.path()).value(), dir);
  EXPECT_TRUE(fs::is_directory(dir));
}

// "gt7.db" is opened below the answer, where SQLite refuses any link on the way: the links
// of a linked data folder or of a linked parent are resolved at start.
TEST(ResolveDataDir, ResolvesTheLinksOnItsWay) {
  // Two ways to reach the same folder: "home" is a link higher up the path, "share-link" is the
  // direct parent. Both must end at disk/share/com.varnell.app.
  TempDir temp;
  fs::create_directories(temp.path() / "disk" / "share");
  fs::create_directory_symlink(temp.path() / "disk", temp.path() / "home");
  fs::create_directory_symlink(temp.path() / "disk" / "share", temp.path() / "share-link");
  // Only the temporary folder goes through canonical, since it may itself lie behind a link. The
  // last folder does not exist yet, and canonical throws on a missing path.
  const fs::path real = fs::canonical(temp.path()) / "disk" / "share" / "com.varnell.app";
  EXPECT_EQ(
      startup::resolve_data_dir(temp.path() / "home" / "share" / "com.varnell.app", temp.path())
          .value(),
      real);
  EXPECT_EQ(startup::resolve_data_dir(temp.path() / "share-link" / "com.varnell.app", temp.path())
                .value(),
            real);
  EXPECT_TRUE(fs::is_directory(real));
}

TEST(ResolveDataDir, FallsBackToAPrivateFolderInTheTemporaryFolder) {
  TempDir temp;
  const fs::path fallback = temp.path() / "varnell-appdata";
  // An empty platform path selects the fallback below the second argument.
  EXPECT_EQ(startup::resolve_data_dir({}, temp.path()).value(), fallback);
  struct stat info {};
  // lstat does not follow links, so the mode read belongs to the entry itself. The mask drops the
  // file type bits and leaves the permissions, which must be the owner's alone.
  ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Found again at the next start, still this user's.
  EXPECT_EQ(startup::resolve_data_dir({}, temp.path()).value(), fallback);
}

TEST(ResolveDataDir, RefusesAFallbackSomeoneCouldHavePrepared) {
  // True only when the error is the "not safe" text followed by the full fallback path, so a
  // failure for another reason does not pass as a refusal.
  const auto refused = [](const fs::path& temp) {
    auto resolved = startup::resolve_data_dir({}, temp);
    return !resolved && resolved.error() == std::string(startup::kDataDirNotSafe) +
                                                (temp / "varnell-appdata").string();
  };
  {
    TempDir temp;  // a link to a folder elsewhere
    // The link leads to a real, existing folder, so the refusal has to come from the link and not
    // from a dangling target.
    TempDir target;
    fs::create_directory_symlink(target.path(), temp.path() / "varnell-appdata");
    EXPECT_TRUE(refused(temp.path()));
  }
  {
    TempDir temp;  // a folder others may enter
    ASSERT_EQ(::mkdir((temp.path() / "varnell-appdata").c_str(), 0700), 0);
    // mkdir's mode is cut down by the umask, so chmod sets the open permissions exactly.
    ASSERT_EQ(::chmod((temp.path() / "varnell-appdata").c_str(), 0777), 0);
    EXPECT_TRUE(refused(temp.path()));
  }
  {
    TempDir temp;  // a file
    std::ofstream(temp.path() / "varnell-appdata") << "x";
    EXPECT_TRUE(refused(temp.path()));
  }
}

TEST(ResolveAsset, GivesThePageWithoutAPolicyAndTheIndexForAPathWithoutAFile) {
  const auto page = startup::resolve_asset("/index.html");
  ASSERT_TRUE(page);
  // rfind from position 0 tests for a prefix, so a charset after the type is accepted.
  EXPECT_EQ(page->mime.rfind("text/html", 0), 0u);
  // A page path of the web interface's own routes has no file: the index answers it.
  const auto fallback = startup::resolve_asset("no/such/file");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->bytes, page->bytes);
}

TEST(PauseRankingAtStart, OneWarningWhenTheDatabaseCannotBeOpened) {
  TempDir temp;
  fs::create_directory(temp.path() / "gt7.db");  // a folder where the file should be
  // The capture has to exist before the call, or the warning would be missed.
  varnell_core::log::Capture capture;
  startup::pause_ranking_at_start(temp.path());
  std::vector<varnell_core::log::Record> warnings;
  // Records of other levels are let through uncounted; exactly one warning is required.
  for (auto& record : capture.records())
    if (record.level == varnell_core::log::Level::Warn) warnings.push_back(record);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, startup::kLogTarget);
  EXPECT_EQ(warnings[0].message.rfind(startup::kRankingPauseFailed, 0), 0u) << warnings[0].message;
}

TEST(ReadRunOptions, ReadsTheProgramsArguments) {
  // "--demo" is followed by another option here, so it takes its default "gt7" and "--screenshot"
  // is still read as an option. With "acc" after it, that value is used.
  const auto o = startup::read_run_options(
                     {"--data-dir", "/d", "--demo", "--screenshot", "/f.png", "--after", "3000"})
                     .value();
  EXPECT_EQ(o.data_dir, fs::path("/d"));
  EXPECT_EQ(o.demo, "gt7");
  EXPECT_EQ(o.screenshot, fs::path("/f.png"));
  EXPECT_EQ(o.after_ms, 3000u);
  EXPECT_EQ(startup::read_run_options({"--demo", "acc"}).value().demo, "acc");
  // These two options are checked only in a build that has the check hooks.
  if (varnell_app::config::build_check_hooks()) {
    EXPECT_EQ(startup::read_run_options({"--update-config", "/u.json"}).value().update_config,
              fs::path("/u.json"));
    EXPECT_EQ(startup::read_run_options({"--maker-host", "127.0.0.1"}).value().maker_host,
              "127.0.0.1");
  }
  // In turn: a negative delay, a missing delay, an unknown option and a missing folder.
  for (const std::vector<std::string_view>& bad :
       {std::vector<std::string_view>{"--after", "-1"}, {"--after"}, {"--what"}, {"--data-dir"}})
    EXPECT_FALSE(startup::read_run_options(bad));
}

// A check build's `--update-config` replaces the build's update settings key by key; a file
// that cannot be read or does not read ends start-up with its fault.
TEST(ReadUpdateSettings, TheBuildsSettingsOrTheCheckFilesInTheirPlace) {
  const auto config = varnell_app::config::load_app_config().value();
  const auto built = varnell_app::updater::build_update_settings(config);
  EXPECT_EQ(startup::read_update_settings(config, std::nullopt).value().endpoint, built.endpoint);

  varnell_test::TempDir dir;
  const fs::path file = dir / "update.json";
  // Only two keys are given, so artifact must keep the built value below.
  std::ofstream(file) << R"({"endpoint":"https://127.0.0.1:8443/{{target}}","maxBytes":1000})";
  const auto replaced = startup::read_update_settings(config, file).value();
  EXPECT_EQ(replaced.endpoint, "https://127.0.0.1:8443/{{target}}");
  EXPECT_EQ(replaced.maxBytes, 1000u);
  EXPECT_EQ(replaced.artifact, built.artifact);

  // A key the settings do not know is an error, not something to skip.
  std::ofstream(dir / "bad.json") << R"({"what":1})";
  const auto bad = startup::read_update_settings(config, dir / "bad.json");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("invalid update config: ", 0), 0u) << bad.error();
  EXPECT_FALSE(startup::read_update_settings(config, dir / "missing.json"));
  // One byte past the size limit.
  std::ofstream(dir / "large.json") << std::string(startup::kMaxUpdateConfigBytes + 1, ' ');
  EXPECT_FALSE(startup::read_update_settings(config, dir / "large.json"));
}

TEST(ParseDriveScript, ReadsTheStepsAndNamesTheFirstBadLine) {
  // Five lines, the second one blank, give four steps: blank lines are skipped.
  const auto script = startup::parse_drive_script(
      "{\"window\":\"main\",\"subscribe\":true,\"ack\":\"none\"}\n\n"
      "{\"at_ms\":5,\"window\":\"main\",\"request\":\"app_info\",\"params\":{\"a\":1}}\n"
      "{\"window\":\"main\",\"js\":\"1 + 1\"}\n{\"quit\":true}\n");
  ASSERT_TRUE(script) << script.error();
  ASSERT_EQ(script->size(), 4u);
  EXPECT_FALSE((*script)[0].ack);
  EXPECT_EQ((*script)[1].at_ms, 5u);
  // The params are kept as JSON text, not as a parsed value.
  EXPECT_EQ((*script)[1].params, R"({"a":1})");
  EXPECT_EQ((*script)[2].kind, startup::DriveStep::Kind::Js);
  EXPECT_EQ(startup::parse_drive_script("{\"quit\":true}\n{\"window\":\"main\"}").error(),
            "drive line 2: unknown step");
  EXPECT_EQ(startup::parse_drive_script("[").error(), "drive line 1: not a JSON object");
}

TEST(ParseDriveScript, DialogStepsCarryAPathOrACancel) {
  const auto script =
      startup::parse_drive_script("{\"dialog\":\"/tmp/a.json\"}\n{\"dialog\":null}\n");
  ASSERT_TRUE(script) << script.error();
  ASSERT_EQ(script->size(), 2u);
  EXPECT_EQ((*script)[0].kind, startup::DriveStep::Kind::Dialog);
  EXPECT_EQ((*script)[0].answer, "/tmp/a.json");
  EXPECT_EQ((*script)[1].kind, startup::DriveStep::Kind::Dialog);
  // A null answer still makes a Dialog step, but one holding no path, which stands for a cancel.
  EXPECT_FALSE((*script)[1].answer);
  EXPECT_EQ(startup::parse_drive_script("{\"dialog\":3}").error(),
            "drive line 1: \"dialog\" must be a path or null");
}

}  // namespace
