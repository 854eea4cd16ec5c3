/*
 * Exports a profile with a settings file and one track, then restores that archive into several
 * target folders and checks the report and the files on disk. The steps on the local folder build
 * on each other: the first restore fills it, the second finds everything present, and the third
 * replaces settings that were changed in between. The killed and linked folders start fresh, so
 * they do not depend on those steps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using varnell_test::run_devtools;
using varnell_test::TempDir;

// A learned track the content checks accept.
std::string monza_json() {
  std::string points;
  // Gives "[0,0],[1,0]" and so on up to "[9,0]": ten points, the number that sampleCount states.
  for (int i = 0; i < 10; ++i) points += (i ? ",[" : "[") + std::to_string(i) + ",0]";
  return R"({"schemaVersion":1,"id":"monza","name":"Monza","created":0,"sampleCount":10,)"
         R"("lengthM":5000.0,"fingerprint":{"lengthM":5000.0,"widthM":9.0,"heightM":0.0,)"
         R"("start":[0,0]},"points":[)" +
         points + "]}";
}

// Extra options go after the fixed arguments, so one helper serves the plain, --settings and
// --abort-at runs.
std::vector<std::string> restore_args(const fs::path& archive, const fs::path& data_dir,
                                      std::vector<std::string> more = {}) {
  std::vector<std::string> args{"backup", "restore", archive.string(), "--data-dir",
                                data_dir.string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An export restored by the tool into an empty profile, again, with settings replaced, killed
// at a point and run again, and refused through a linked folder.
TEST(BackupRestoreCommand, PrintsTheReportOrTheRefusal) {
  TempDir dir;
  const auto source = dir / "source";
  // The host value tells whose settings file is on disk after each restore: "archive" or "local".
  varnell_test::write_file(source / "settings.json", R"({"host":"archive"})");
  varnell_test::write_file(source / "tracks" / "monza.json", monza_json());
  const auto archive = dir / "Varnell.gt7backup";
  const auto made =
      run_devtools({"backup", "export", archive.string(), "--data-dir", source.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;

  const auto local = dir / "local";
  fs::create_directories(local);
  const auto first = run_devtools(restore_args(archive, local));
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // The two files are settings.json and tracks/monza.json; the second restore below keeps both and
  // adds 0.
  EXPECT_TRUE(contains(first.out, R"("filesAdded":2,)")) << first.out;
  EXPECT_TRUE(
      contains(first.out, R"("warnings":["Settings can contain local connection addresses."]})"))
      << first.out;
  EXPECT_EQ(varnell_test::read_file(local / "tracks" / "monza.json"), monza_json());

  const auto second = run_devtools(restore_args(archive, local));
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(contains(second.out, R"("filesAdded":0,)")) << second.out;
  EXPECT_TRUE(contains(second.out, "Kept local configuration file settings.json."));
  EXPECT_TRUE(contains(second.out, "Kept the local asset at tracks/monza.json."));

  // The local file must differ from the archive here, or the check after the restore could not
  // tell a replaced file from a kept one.
  varnell_test::write_file(local / "settings.json", R"({"host":"local"})");
  const auto replacing = run_devtools(restore_args(archive, local, {"--settings"}));
  ASSERT_EQ(replacing.exit_code, 0) << replacing.err;
  // Only the beginning of the safety backup's path is compared; what follows "pre-restore-" is
  // left open.
  EXPECT_TRUE(contains(replacing.out, "Created a local safety backup before replacing settings: " +
                                          (local / "backups" / "pre-restore-").string()))
      << replacing.out;
  EXPECT_EQ(varnell_test::read_file(local / "settings.json"), R"({"host":"archive"})");

  const auto killed = dir / "killed";
  fs::create_directories(killed);
  // Code 86 differs from a refusal (1) and a usage error (2), so it shows that the run stopped at
  // the named point.
  EXPECT_EQ(
      run_devtools(restore_args(archive, killed, {"--abort-at", "after-additions"})).exit_code, 86);
  const auto resumed = run_devtools(restore_args(archive, killed));
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  // The rerun has nothing left to add, and the settings still end up with the archive's content.
  EXPECT_TRUE(contains(resumed.out, R"("filesAdded":0,)")) << resumed.out;
  EXPECT_EQ(varnell_test::read_file(killed / "settings.json"), R"({"host":"archive"})");

  const auto linked = dir / "linked";
  fs::create_directories(linked);
  // The link leads to a folder that already holds the same monza.json, so the refusal is about the
  // link and not about the content.
  fs::create_directory_symlink(source / "tracks", linked / "tracks");
  const auto refused = run_devtools(restore_args(archive, linked));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "error: app data destination traverses a symbolic link: " +
                             (linked / "tracks").string() + "\n");

  // An abort point with an unknown name is a usage error, not a restore without a stop.
  EXPECT_EQ(run_devtools(restore_args(archive, local, {"--abort-at", "later"})).exit_code, 2);
  EXPECT_EQ(run_devtools({"backup", "restore", "--data-dir", local.string()}).exit_code, 2);
}

}  // namespace
