/*
 * Exports a small profile with the devtools program and checks the printed preview, the archive
 * file, and the refusals for a taken destination and for a missing one. The two exports share one
 * destination path, so their order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using varnell_test::run_devtools;
using varnell_test::TempDir;

TEST(BackupExportCommand, PrintsThePreviewOrTheRefusal) {
  TempDir dir;
  const auto data = dir / "profile";
  // The profile has no database and no recordings, and the export with --recordings must still
  // succeed.
  fs::create_directories(data / "tracks");
  varnell_test::write_file(data / "settings.json", "{}");
  const auto out = dir / "Varnell.gt7backup";
  const auto made =
      run_devtools({"backup", "export", out.string(), "--recordings", "--data-dir", data.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_TRUE(made.out.starts_with(R"({"conflictingSessions":0,"manifest":{"appVersion":"0.7.0",)"))
      << made.out;
  EXPECT_NE(made.out.find(R"("settings":true)"), std::string::npos);
  EXPECT_TRUE(
      made.out.ends_with(R"("warnings":["Settings can contain local connection addresses."]})"
                         "\n"));
  EXPECT_TRUE(fs::is_regular_file(out));

  // The first archive is still there, so this run must refuse rather than overwrite it.
  const auto again = run_devtools({"backup", "export", out.string(), "--data-dir", data.string()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "error: backup destination already exists\n");

  const auto usage = run_devtools({"backup", "export", "--data-dir", data.string()});
  EXPECT_EQ(usage.exit_code, 2);
}

}  // namespace
