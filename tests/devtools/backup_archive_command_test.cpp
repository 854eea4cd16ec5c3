/*
 * Feeds archive entry names and manifest files to the backup names and backup manifest commands
 * and compares the printed text byte for byte. Both manifest tests start from one literal,
 * kManifest, which is already in the exact form the command writes, so it serves as input and as
 * expected output.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;
using varnell_test::TempDir;

// Must stay on one line without spaces: the output comparison and the error column below both
// depend on it.
const std::string kManifest =
    R"({"format":"varnell-backup","version":1,"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
    R"("createdMs":1700000000000,"appVersion":"0.7.0","schemaVersion":9,"counts":{"setups":0,)"
    R"("sessions":1,"laps":0,"references":0,"events":0,"recordings":0,"dashboards":0,)"
    R"("tracks":0,"versions":0,"settings":false},"files":[{"path":"gt7.db","size":4096,)"
    R"("sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}]})";

TEST(BackupArchiveCommand, NamesReportCounterLimitAndRefusal) {
  // A refused name is part of the report, so the exit code stays 0 even for the path that climbs
  // out and for the empty one.
  const auto out = run_devtools({"backup", "names", "tracks/a_2-b.json", "../gt7.db", ""});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(out.out,
            R"([{"counts":"tracks","limit":33554432,"name":"tracks/a_2-b.json","refusal":null},)"
            R"({"counts":null,"limit":536870912,"name":"../gt7.db",)"
            R"("refusal":"unsafe archive path: ../gt7.db"},)"
            R"({"counts":null,"limit":536870912,"name":"","refusal":"unsafe archive path: "}])"
            "\n");
}

TEST(BackupArchiveCommand, ManifestIsWrittenBackOrPreviewedOrRefused) {
  TempDir dir;
  // The added whitespace shows that the manifest is parsed and written again, not copied through.
  varnell_test::write_file(dir / "m.json", "\n " + kManifest + "\n");
  const auto written = run_devtools({"backup", "manifest", (dir / "m.json").string()});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(written.out, kManifest + "\n");

  const auto preview = run_devtools({"backup", "manifest", (dir / "m.json").string(), "--preview"});
  ASSERT_EQ(preview.exit_code, 0) << preview.err;
  const std::string head = R"({"conflictingSessions":0,"manifest":{"appVersion":"0.7.0",)";
  EXPECT_EQ(preview.out.substr(0, head.size()), head);
  EXPECT_NE(preview.out.find(R"(},"warnings":["Settings can contain local connection addresses."]})"
                             "\n"),
            std::string::npos)
      << preview.out;

  varnell_test::write_file(dir / "bad.json", kManifest + "x");
  const auto bad = run_devtools({"backup", "manifest", (dir / "bad.json").string()});
  EXPECT_EQ(bad.exit_code, 1);
  // Columns count from 1, so the extra "x" stands at size + 1.
  EXPECT_EQ(bad.err, "error: invalid backup manifest: trailing characters at line 1 column " +
                         std::to_string(kManifest.size() + 1) + "\n");

  // One byte over 4 MiB (4 * 1024 * 1024 = 4194304); the size message comes instead of a JSON
  // error for the blanks.
  varnell_test::write_file(dir / "big.json", std::string(4'194'305, ' '));
  const auto big = run_devtools({"backup", "manifest", (dir / "big.json").string()});
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_EQ(big.err, "error: backup manifest exceeds 4 MiB\n");
  EXPECT_EQ(run_devtools({"backup", "manifest"}).exit_code, 2);
}

}  // namespace
