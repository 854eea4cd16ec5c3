/*
 * Runs sessions through the whole sharing path: laps stored in one database are exported to a
 * text, which is imported into a second database and compared with the source. The fixture gives
 * each test a closed session with three laps that differ in which blobs they carry, so present and
 * absent blobs are both covered. Other tests damage the stored rows directly with SQL to reach
 * states that the export has to refuse. Limits are checked against the import's own, so that a
 * written file can also be read.
 */
#include "share/session_export.h"

#include <gtest/gtest.h>

#include "share/session_import.h"
#include "share_fixtures.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/stored_lap_reads.h"
#include "storage/laps/stored_laps.h"
#include "util/clock.h"

namespace varnell_core::share {
namespace {

namespace db = storage::db;
using json::Value;
using varnell_test::db::exec;
using varnell_test::db::one;
using namespace varnell_test::laps;

// A closed live session "s1" with three laps: samples and trace, samples only, neither.
class SharedSessions : public ::testing::Test {
 protected:
  // Declared before the databases, which open inside these directories; members are destroyed in
  // reverse order, so the databases close before the directories go.
  varnell_test::TempDir home, away;
  db::SessionDatabase db_ = open_db(home.path());
  db::SessionDatabase other_ = open_db(away.path());

  void SetUp() override {
    rankable_session(db_, "s1");
    const auto samples = straight_samples(60);
    // The fraction in 90,000.25 and the invalid reason are there to show that a summary crosses
    // the file without rounding or loss.
    auto first = clean_lap("lap-a", 1, 90'000.25);
    first.invalidReason = "cut";
    // The analysis stored here is an empty default, so real numbers found after an import cannot
    // have been copied from it.
    ASSERT_TRUE(storage::laps::store_lap(db_, "s1", first, 1,
                                         std::span<const model::LapSample>(samples),
                                         std::pair{trace_of(60), analysis::LapAnalysis{}}));
    ASSERT_TRUE(storage::laps::store_lap(db_, "s1", clean_lap("lap-b", 2, 89'000), 1,
                                         std::span<const model::LapSample>(samples), std::nullopt));
    ASSERT_TRUE(storage::laps::store_lap(db_, "s1", clean_lap("lap-c", 3, 95'000), 1, std::nullopt,
                                         std::nullopt));
    // An upload needs a closed session with an end time, and this call supplies both.
    ASSERT_TRUE(db::close_session(db_, "s1"));
  }
  // Uses EXPECT since ASSERT cannot be used in a function that returns a value. After a failure
  // the empty text goes on to the caller, whose own checks then fail too.
  std::string exported(std::string_view id = "s1", std::string_view driver = "Ann") {
    auto text = export_session_file(db_, id, driver);
    EXPECT_TRUE(text) << (text ? "" : text.error());
    return text ? *text : "";
  }
  // A failed import is reported here and yields a default summary, so the calling test keeps
  // running.
  ImportSummary imported(db::Connection& into, const std::string& text) {
    auto summary = import_session_file(into, text);
    EXPECT_TRUE(summary) << (summary ? "" : summary.error());
    return summary ? *summary : ImportSummary{};
  }
};

TEST_F(SharedSessions, TheFileIsCompactWithItsKeysInOrder) {
  // The control character and the outer spaces around the driver must be gone from the file.
  // `format` and `version` come first, which lets the import refuse a foreign or newer file before
  // reading the rest.
  const std::string text = exported("s1", " Ann\x01 ");
  EXPECT_TRUE(text.starts_with(
      R"({"format":"orvane7-session","version":2,"appVersion":"0.7.0","driver":"Ann","exportedMs":)"))
      << text.substr(0, 120);
  EXPECT_NE(
      text.find(R"(,"session":{"gameId":"gt7","carKey":"gt7:car:24","vehicleClassKey":null,)"
                R"("vehicleClassName":null,"trackKey":"gt7:track:spa","sessionType":"practice",)"
                R"("fuelUnit":"L","contextOrigin":"telemetry","id":"s1","startedMs":)"),
      std::string::npos)
      << text.substr(0, 400);
  EXPECT_NE(text.find(R"(,"carCode":24,"carName":"Mazda RX-7","category":null,"trackName":"Spa"},)"
                      R"("laps":[{"summary":{"lapId":"lap-a",)"),
            std::string::npos);
  // No text in this session contains a colon or comma followed by a space, so these searches can
  // find nothing but formatting white space.
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(text.find(", "), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The last lap, lap-c, has neither blob; both keys are still written, as null.
  EXPECT_TRUE(text.ends_with(R"("samples":null,"trace":null}]})"));
  const auto exported_ms = json::parse(text).value()["exportedMs"].get<std::int64_t>();
  EXPECT_LE(exported_ms, util::now_unix_ms());
  EXPECT_GT(exported_ms, util::now_unix_ms() - 60'000);
}

TEST_F(SharedSessions, AnExportImportedElsewhereReproducesItsLapsAndBlobs) {
  const auto summary = imported(other_, exported());
  EXPECT_EQ(summary.driver, "Ann");
  EXPECT_EQ(summary.laps, 3);
  EXPECT_EQ(summary.trackName, "Spa");
  auto from = storage::laps::load_session_laps_full(db_, "s1");
  auto to = storage::laps::load_session_laps_full(other_, summary.sessionId);
  ASSERT_TRUE(from && to);
  ASSERT_EQ(to->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    auto expected = (*from)[i].summary;
    // An import sets these two flags from the blobs it keeps, so the expected values are taken
    // from the blobs at home and not from the stored summary.
    expected.hasSamples = (*from)[i].samples.has_value();
    expected.hasTrace = (*from)[i].trace.has_value();
    EXPECT_EQ((*to)[i].summary, expected) << i;
    EXPECT_EQ((*to)[i].samples, (*from)[i].samples) << i;
    EXPECT_EQ((*to)[i].trace, (*from)[i].trace) << i;
  }
  // The origin joins the exporter's session id and the driver, "s1:Ann"; a later import of the
  // same pair is recognised by it.
  EXPECT_EQ(one(other_, "SELECT source,status,driver,origin FROM sessions"),
            "imported|closed|Ann|s1:Ann");
  EXPECT_EQ(one(other_, "SELECT group_concat(analysis IS NOT NULL) FROM stored_laps"), "1,0,0");
  // The length shows that the analysis was worked out from the imported trace: 60 points 2 m apart
  // span 59 gaps, or 118 m.
  EXPECT_EQ(one(other_,
                "SELECT json_extract(analysis,'$.lap'),json_extract(analysis,'$.lengthM') "
                "FROM stored_laps WHERE lap_id='lap-a'"),
            "1|118.0");
}

TEST_F(SharedSessions, AReimportKeepsTheIdAndTheFileLapsAndAnotherDriverIsAnotherSession) {
  const auto first = imported(other_, exported());
  // A lap the file does not contain. The second import has to remove it, since a reimport replaces
  // the session's laps and does not merge into them.
  exec(other_,
       "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) "
       "SELECT session_id,'stray',9,1,1,data FROM stored_laps WHERE lap_id='lap-c'");
  const auto again = imported(other_, exported());
  EXPECT_EQ(again.sessionId, first.sessionId);
  EXPECT_EQ(one(other_, "SELECT group_concat(lap_id) FROM stored_laps"), "lap-a,lap-b,lap-c");
  // The driver is part of the origin, so "s1:Bob" matches no stored session and gets an id of its
  // own.
  const auto bob = imported(other_, exported("s1", "Bob"));
  EXPECT_NE(bob.sessionId, first.sessionId);
  EXPECT_EQ(one(other_, "SELECT count(*) FROM sessions"), "2");
  // A file of one's own session imported at home stands beside the live one.
  const auto home_copy = imported(db_, exported());
  EXPECT_NE(home_copy.sessionId, "s1");
  EXPECT_EQ(one(db_,
                "SELECT group_concat(source) FROM (SELECT source FROM sessions ORDER BY "
                "source)"),
            "imported,live");
}

TEST_F(SharedSessions, AnImportedSessionIsExportedUnderItsStoredDriver) {
  const auto copy = imported(other_, exported("s1", "Ann"));
  // The name passed in is ignored here; otherwise passing on a friend's session would relabel it
  // as one's own.
  auto text = export_session_file(other_, copy.sessionId, "Somebody else");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(json::parse(*text).value()["driver"], "Ann");
  EXPECT_EQ(export_session_for_upload(other_, copy.sessionId, "Ann").error(),
            kOnlyCompletedOwnSessions);
}

TEST_F(SharedSessions, ExportRefusals) {
  ASSERT_TRUE(db::start_session(db_, "empty", 1, "Car", std::nullopt, "Track", "live"));
  EXPECT_EQ(export_session_file(db_, "nope", "A").error(), kSessionNotFound);
  EXPECT_EQ(export_session_file(db_, "", "A").error(), kSessionNotFound);
  EXPECT_EQ(export_session_file(db_, "empty", "A").error(), kSessionHasNoLaps);
  EXPECT_EQ(export_session_for_upload(db_, "nope", "A").error(), kSessionNotFound);
  // A lap whose stored summary cannot be read fails the whole export; it is not left out silently.
  exec(db_, "UPDATE stored_laps SET data='{' WHERE lap_id='lap-b'");
  EXPECT_NE(export_session_file(db_, "s1", "A").error().find("Conversion error"),
            std::string::npos);
}

TEST_F(SharedSessions, OnlyACompletedOwnSessionIsUploaded) {
  auto upload = export_session_for_upload(db_, "s1", "Ann");
  ASSERT_TRUE(upload) << upload.error();
  EXPECT_EQ(json::parse(*upload).value()["driver"], "Ann");
  struct Case {
    const char* change;
    const char* why;
  } cases[] = {
      {"UPDATE sessions SET status='open'", "still open"},
      {"UPDATE sessions SET status='interrupted'", "interrupted"},
      {"UPDATE sessions SET ended_ms=NULL", "closed without an end"},
      {"UPDATE sessions SET driver='Ann'", "a stored driver"},
      {"UPDATE sessions SET source='imported'", "imported"},
  };
  for (const Case& c : cases) {
    // Every round first restores a row that may be uploaded, so the one change that follows is the
    // sole reason for the refusal. Without it, the changes would pile up and later cases would
    // prove nothing.
    exec(db_, "UPDATE sessions SET status='closed',ended_ms=5,driver=NULL,source='live'");
    exec(db_, c.change);
    auto refused = export_session_for_upload(db_, "s1", "Ann");
    ASSERT_FALSE(refused) << c.why;
    EXPECT_EQ(refused.error(), kOnlyCompletedOwnSessions) << c.why;
  }
}

// Mended: a session whose file the import would refuse is not written at all.
TEST_F(SharedSessions, ASessionTooLargeForTheImportIsNotExported) {
  // 50,400,000 bytes are 67,200,000 in base64.
  exec(db_, "UPDATE stored_laps SET samples=zeroblob(50400000) WHERE lap_id='lap-b'");
  EXPECT_EQ(export_session_file(db_, "s1", "A").error(), kSessionTooLargeToShare);
  // With the large blob gone, the next refusal can come only from the number of laps.
  exec(db_, "UPDATE stored_laps SET samples=NULL");
  // Adds 998 rows, x1 to x998, to the three of the fixture, which makes 1,001: one more than the
  // import takes. The summaries are complete because the export has to read each of them.
  exec(db_,
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<998) "
       "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) "
       "SELECT 's1','x'||i,i,1000,1,'{\"number\":1,\"timeMs\":1000.0,\"estimated\":false,"
       "\"valid\":true,\"avgSpeed\":0,\"maxSpeed\":0,\"fullThrottlePct\":0,\"brakingPct\":0,"
       "\"coastingPct\":0,\"offTrackEvents\":0,\"sectorTimes\":[],\"hasSamples\":false,"
       "\"hasTrace\":false}' FROM n");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM stored_laps"), "1001");
  EXPECT_EQ(export_session_file(db_, "s1", "A").error(), kSessionTooLargeToShare);
  exec(db_, "DELETE FROM stored_laps WHERE lap_id='x998'");
  EXPECT_TRUE(export_session_file(db_, "s1", "A"));  // 1,000 laps pass
}

TEST_F(SharedSessions, ALapIdRepeatedInTheFileStoresNothing) {
  Value file = json::parse(exported()).value();
  // Renames lap-c, so the first and the last lap share an id.
  file["laps"][2]["summary"]["lapId"] = "lap-a";
  auto refused = import_session_file(other_, json::dump(file));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Query is not read-only");
  // The session row must not remain when a lap fails to store: an import is kept as a whole or not
  // at all.
  EXPECT_EQ(one(other_, "SELECT count(*) FROM sessions"), "0");
}

}  // namespace
}  // namespace varnell_core::share
