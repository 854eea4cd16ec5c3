/*
 * Pins the exact JSON text of the restore preview and the restore report, by filling structs by
 * hand, converting them and comparing the dumped strings. Keys come out in byte order whatever
 * order the fields are set in, so a renamed, added or dropped key fails here.
 */
#include "backup/archive/results.h"

#include <gtest/gtest.h>

#include <string>

namespace varnell_core::backup::archive {
namespace {

TEST(BackupResults, PreviewListsEveryObjectsMembersInByteOrder) {
  BackupPreview preview;
  preview.manifest.format = "varnell-backup";
  preview.manifest.version = 1;
  preview.manifest.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  preview.manifest.createdMs = 1700000000000;
  preview.manifest.appVersion = "0.7.0";
  preview.manifest.schemaVersion = 9;
  preview.manifest.counts.sessions = 2;
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A size that passed
  // through a double would print as 9007199254740992, so the expected text shows that it stays an
  // integer.
  preview.manifest.files = {{"gt7.db", 9007199254740993u, "ab"}, {"settings.json", 3, "cd"}};
  preview.conflictingSessions = 1;
  preview.warnings = {std::string(ADDRESS_WARNING)};
  EXPECT_EQ(
      json::dump(backup_preview_json(preview)),
      R"({"conflictingSessions":1,"manifest":{"appVersion":"0.7.0","counts":{"dashboards":0,)"
      R"("events":0,"laps":0,"recordings":0,"references":0,"sessions":2,"settings":false,)"
      R"("setups":0,"tracks":0,"versions":0},"createdMs":1700000000000,"files":[{"path":"gt7.db",)"
      R"("sha256":"ab","size":9007199254740993},{"path":"settings.json","sha256":"cd","size":3}],)"
      R"("format":"varnell-backup","id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
      R"("schemaVersion":9,"version":1},)"
      R"("warnings":["Settings can contain local connection addresses."]})");
  EXPECT_EQ(ADDRESS_WARNING.size(), 48u);
}

TEST(BackupResults, PreviewOfAManifestWithoutCountsShowsZeroAndFalse) {
  BackupPreview preview;
  preview.warnings = {std::string(ADDRESS_WARNING)};
  const json::Value shown = backup_preview_json(preview);
  EXPECT_EQ(json::dump(shown["manifest"]["counts"]),
            R"({"dashboards":0,"events":0,"laps":0,"recordings":0,"references":0,"sessions":0,)"
            R"("settings":false,"setups":0,"tracks":0,"versions":0})");
  EXPECT_EQ(json::dump(shown["manifest"]["files"]), "[]");
  EXPECT_EQ(json::dump(shown["warnings"]),
            R"(["Settings can contain local connection addresses."])");
}

TEST(BackupResults, RestoreReportKeys) {
  // Filled by position with seven different numbers, so that two swapped fields show in the text:
  // the first value comes out as setupsAdded 1, the third as lapsAdded 3.
  const RestoreReport report{1, 2, 3, 4, 5, 6, 7, {"a", "b"}};
  EXPECT_EQ(json::dump(restore_report_json(report)),
            R"({"eventsAdded":5,"filesAdded":6,"lapsAdded":3,"referencesAdded":4,)"
            R"("sessionsAdded":2,"setupsAdded":1,"skipped":7,"warnings":["a","b"]})");
}

}  // namespace
}  // namespace varnell_core::backup::archive
