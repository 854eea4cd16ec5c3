/*
 * Feeds JSON to the devtools read command for one record type after another and checks the exit
 * code and the exact text that comes back. A table of cases drives one loop through run_devtools.
 * Input that reads is written out again with a newline and code 0; input that does not gives one
 * error line and code 1. An unknown record name ends in code 2 and the usage text.
 */
#include <gtest/gtest.h>

#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

struct Case {
  std::vector<std::string> args;
  std::string input;
  int exit_code;
  std::string out;  // stdout on success, stderr otherwise
  const char* why;
};

TEST(DevtoolsRead, WritesBackOrRefusesEachRecord) {
  // The keys are deliberately not in alphabetical order: the plain run has to keep this order byte
  // for byte, while the --value run returns the same fields sorted by key.
  const std::string lap =
      R"({"lapId":"l","number":1,"timeMs":90000.0,"estimated":false,"valid":true,)"
      R"("invalidReason":null,"fuelUsed":null,"avgSpeed":40.0,"maxSpeed":70.5,)"
      R"("fullThrottlePct":50.0,"brakingPct":10.0,"coastingPct":2.0,"offTrackEvents":0,)"
      R"("sectorTimes":[null],"hasSamples":true,"hasTrace":false,"rewinds":0,"drift":false})";
  // Kept without a trailing newline because the session-setup case embeds this text inside a
  // larger object.
  const std::string setup =
      R"({"id":"s","name":"n","notes":"","gameId":"gt7","carKey":"gt7:car:1","carName":"c",)"
      R"("trackKey":null,"trackName":null,"parameters":[{"key":"k","value":1.0,"unit":""}],)"
      R"("createdMs":1})";
  // Error columns here count bytes from 1 and name the last byte of the offending part. In
  // {"number":2147483648} the colon is column 10 and the ten digits end at 20; the value is one
  // above the largest i32. The repeated fuelWindow key ends at 28, and a missing field is reported
  // at the closing brace, 13 for {"lapId":"l"}. In the setSettings case the array fills fields by
  // position, so 2 becomes slipDeadZoneMs and the other fields match the defaults in the
  // engine-settings case.
  const Case cases[] = {
      {{"read", "lap-summary"}, lap + "\n", 0, lap + "\n", "lap summary byte for byte"},
      {{"read", "lap-summary", "--value"},
       lap,
       0,
       R"({"avgSpeed":40.0,"brakingPct":10.0,"coastingPct":2.0,"drift":false,"estimated":false,)"
       R"("fuelUsed":null,"fullThrottlePct":50.0,"hasSamples":true,"hasTrace":false,)"
       R"("invalidReason":null,"lapId":"l","maxSpeed":70.5,"number":1,"offTrackEvents":0,)"
       R"("rewinds":0,"sectorTimes":[null],"timeMs":90000.0,"valid":true})"
       "\n",
       "value form"},
      {{"read", "lap-summary"},
       R"({"number":2147483648})",
       1,
       "error: invalid value: integer `2147483648`, expected i32 at line 1 column 20\n",
       "number beyond i32"},
      {{"read", "standings"},
       R"([{"position":-1}])",
       1,
       "error: invalid value: integer `-1`, expected u32 at line 1 column 15\n",
       "negative position"},
      {{"read", "session-event"},
       R"({"id":"e","atMs":1,"kind":"PitEntry","complete":true})",
       1,
       "error: unknown variant `PitEntry`, expected one of `sessionStarted`, `lapCompleted`, "
       "`pitEntry`, `pitExit`, `pitInterrupted`, `sessionEnded` at line 1 column 36\n",
       "kind is exact"},
      {{"read", "race-update"},
       R"({"events":[]})",
       0,
       "{\"events\":[],\"observation\":null}\n",
       "update without observation"},
      {{"read", "ranking-record"},
       R"({"lapId":"l"})",
       1,
       "error: missing field `sourceSessionId` at line 1 column 13\n",
       "first missing field"},
      {{"read", "saved-setup"}, setup, 0, setup + "\n", "saved setup byte for byte"},
      {{"read", "session-setup"},
       R"({"setup":)" + setup + R"(,"assignedMs":2})",
       0,
       R"({"setup":)" + setup + R"(,"assignedMs":2})" + "\n",
       "session setup"},
      {{"read", "saved-setup"},
       "{\"id\":\"\xff\"}",
       1,
       "error: invalid unicode code point at line 1 column 8\n",
       "bytes are never repaired"},
      {{"read", "command"},
       R"({"type":"detectGame"})",
       0,
       "{\"type\":\"detectGame\",\"f1Port\":null,\"forzaPort\":null}\n",
       "a command with every field of its variant"},
      {{"read", "command"},
       R"({"type":"connectLive"})",
       1,
       "error: missing field `mode` at line 1 column 22\n",
       "a refused command: the reader's text alone"},
      {{"read", "command"},
       R"(["setSettings",[2]])",
       0,
       R"({"type":"setSettings","settings":{"slipDeadZoneMs":2.0,"wheelspinThreshold":0.15,)"
       R"("lockupThreshold":-0.2,"fuelWindow":3,"excludeInvalidLaps":true,"gSmoothing":"medium",)"
       R"("referenceMode":"best","defaultSectors":[0.3333333333333333,0.6666666666666666],)"
       R"("heartbeatIntervalMs":5000,"autoReconnect":true,"engineerEnabled":false,)"
       R"("engineerLevel":"normal"}})"
       "\n",
       "settings as the settings object"},
      {{"read", "engine-settings"},
       "{}\n",
       0,
       R"({"slipDeadZoneMs":3.0,"wheelspinThreshold":0.15,"lockupThreshold":-0.2,"fuelWindow":3,)"
       R"("excludeInvalidLaps":true,"gSmoothing":"medium","referenceMode":"best",)"
       R"("defaultSectors":[0.3333333333333333,0.6666666666666666],"heartbeatIntervalMs":5000,)"
       R"("autoReconnect":true,"engineerEnabled":false,"engineerLevel":"normal"})"
       "\n",
       "the default settings"},
      {{"read", "engine-settings"},
       R"({"fuelWindow":3,"fuelWindow":4})",
       1,
       "error: duplicate field `fuelWindow` at line 1 column 28\n",
       "the raw text shows a repeated key"},
  };
  for (const Case& c : cases) {
    const auto r = run_devtools(c.args, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.why << ": " << r.err;
    // The expected code picks the stream, not the actual one, so a record refused by mistake still
    // has its stdout compared with the wanted text.
    EXPECT_EQ(c.exit_code == 0 ? r.out : r.err, c.out) << c.why;
  }
  // The input is valid JSON, so only the record name can be at fault; code 2 sets wrong usage
  // apart from the 1 of a refused record.
  const auto unknown = run_devtools({"read", "lap"}, "{}");
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("usage: varnell-devtools read"), std::string::npos);
}

}  // namespace
