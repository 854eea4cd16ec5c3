/*
 * Exports an archive from one profile, then reads it with backup open and previews it against a
 * second, empty profile. The export has to come first because both commands work on its file. A
 * file that is no ZIP and calls without an archive path cover the refusals, with exit codes 1 and
 * 2.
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

// An export of a profile with settings and a database, opened and previewed by the tool.
TEST(BackupOpenCommand, PrintsTheManifestThePreviewOrTheRefusal) {
  TempDir dir;
  const auto source = dir / "source";
  const auto local = dir / "local";
  fs::create_directories(source);
  fs::create_directories(local);
  varnell_test::write_file(source / "settings.json", "{}");
  const auto archive = dir / "Varnell.gt7backup";
  const auto made =
      run_devtools({"backup", "export", archive.string(), "--data-dir", source.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;

  const auto opened = run_devtools({"backup", "open", archive.string()});
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  // Only the start of the answer is compared, since the manifest after it holds values that change
  // from one export to the next, such as its creation time.
  EXPECT_TRUE(opened.out.starts_with(R"({"entries":2,"manifest":{"appVersion":)")) << opened.out;

  const auto preview =
      run_devtools({"backup", "preview", archive.string(), "--data-dir", local.string()});
  ASSERT_EQ(preview.exit_code, 0) << preview.err;
  EXPECT_TRUE(preview.out.starts_with(R"({"conflictingSessions":0,"manifest":{)")) << preview.out;
  EXPECT_TRUE(
      preview.out.ends_with(R"("warnings":["Settings can contain local connection addresses."]})"
                            "\n"));
  // A preview must leave the profile as it found it, so no database may appear there.
  EXPECT_FALSE(fs::exists(local / "gt7.db"));

  varnell_test::write_file(dir / "not.gt7backup", "not a zip");
  const auto refused = run_devtools({"backup", "open", (dir / "not.gt7backup").string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "error: invalid or truncated ZIP archive\n");

  EXPECT_EQ(run_devtools({"backup", "open"}).exit_code, 2);
  // The data directory alone is not enough; without the archive path this is a usage error.
  EXPECT_EQ(run_devtools({"backup", "preview", "--data-dir", local.string()}).exit_code, 2);
}

}  // namespace
