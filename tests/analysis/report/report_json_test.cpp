/*
 * Pins the JSON of a session report and of its finding lists by comparing whole dumped strings, so
 * a renamed key, a changed order or a lost null fails. The first test builds findings by hand with
 * new_finding. The other two run laps through build_session_report and hand the result to
 * session_report_value.
 */
#include "analysis/report/report_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "analysis/report/report_finding_list.h"
#include "json/json.h"
#include "support/non_finite.h"
#include "support/report_laps.h"

namespace varnell_core::analysis::report {
namespace {

using varnell_test::kNaN;

TEST(ReportFindingList, WritesEachItemWithNullsForWhatIsAbsentOrNotFinite) {
  struct Case {
    const char* why;
    std::vector<ReportFinding> items;
    const char* json;
  };
  // Upper case comes before lower case in byte order, hence B, a, b. The value 0.125 shows as 0.13
  // because new_finding rounds values, while it leaves the gain alone.
  const Case cases[] = {
      {"an empty list", {}, R"({"notes":[]})"},
      {"no zone and no gain",
       {new_finding("fuelPerLap", {}, {}, {{"perLap", 2.5}})},
       R"({"notes":[{"gainMs":null,"kind":"fuelPerLap","values":{"perLap":2.5},"zone":null}]})"},
      {"a value that is not finite, values in byte order, the gain unrounded",
       {new_finding("x", 3, 510.125, {{"b", kNaN}, {"B", 1}, {"a", 0.125}})},
       R"({"notes":[{"gainMs":510.125,"kind":"x","values":{"B":1.0,"a":0.13,"b":null},"zone":3}]})"},
      {"items keep their order",
       {new_finding("b", {}, {}, {}), new_finding("a", {}, {}, {})},
       R"({"notes":[{"gainMs":null,"kind":"b","values":{},"zone":null},)"
       R"({"gainMs":null,"kind":"a","values":{},"zone":null}]})"},
  };
  for (const auto& c : cases) {
    json::Value answer = json::Value::object();
    // The list is added under the given key to an object the caller already holds.
    report_finding_list(answer, "notes", c.items);
    EXPECT_EQ(json::dump(answer), c.json) << c.why;
  }
}

// The whole answer, so that every key, its byte order and every null is pinned.
TEST(SessionReportValue, ThreeLapSession) {
  const auto laps = varnell_test::report::three_lap_session();
  // Used for both best and typical, since the three laps brake alike.
  const std::string figures =
      R"({"coastS":0.1,"entryKmh":288.0,"fullThrottleM":2700.0,"minKmh":90.0,)"
      R"("peakBrake":90.0,"startM":2500.0,"timeToPeakS":0.3})";
  // lossMs of the best lap is null under bestLap but 0.0 in the list of laps. The s of 0.82 is
  // consistencyMs in seconds, rounded to hundredths. typicalLossMs is the middle section time of
  // 46410 ms less the best of 45900, and it returns as the gain of the first finding.
  EXPECT_EQ(
      json::dump(session_report_value(build_session_report(laps))),
      R"({"averageMs":91000.0,"bestLap":{"lap":1,"lapId":"lap-1","lossMs":null,"timeMs":90000.0,)"
      R"("valid":true},"consistencyMs":816.496580927726,"findings":[{"gainMs":510.0,)"
      R"("kind":"sectionLoss","values":{"bestLap":1.0},"zone":1},{"gainMs":null,)"
      R"("kind":"consistency","values":{"s":0.82},"zone":null}],"laps":[{"lap":1,)"
      R"("lapId":"lap-1","lossMs":0.0,"timeMs":90000.0,"valid":true},{"lap":2,"lapId":"lap-2",)"
      R"("lossMs":1000.0,"timeMs":91000.0,"valid":true},{"lap":3,"lapId":"lap-3",)"
      R"("lossMs":2000.0,"timeMs":92000.0,"valid":true}],"lapsAnalysed":3,"missing":[],)"
      R"("notEnoughLaps":false,"notes":[],"theoreticalBestMs":90000.0,"validLaps":3,)"
      R"("zones":[{"best":)" +
          figures +
          R"(,"bestLap":1,"bestLapId":"lap-1","bestSectionMs":45900.0,)"
          R"("bestStartFraction":0.5,"brakePointSpreadM":0.0,"laps":3,"lockupLaps":null,)"
          R"("startM":2500.0,"typical":)" +
          figures + R"(,"typicalLossMs":510.0,"zone":1}]})");
}

// Without laps the keys stay: figures become null and lists empty, and missing names no channels.
TEST(SessionReportValue, NoLaps) {
  EXPECT_EQ(json::dump(session_report_value(build_session_report({}))),
            R"({"averageMs":null,"bestLap":null,"consistencyMs":null,"findings":[],)"
            R"("laps":[],"lapsAnalysed":0,"missing":[],"notEnoughLaps":true,"notes":[],)"
            R"("theoreticalBestMs":null,"validLaps":0,"zones":[]})");
}

}  // namespace
}  // namespace varnell_core::analysis::report
