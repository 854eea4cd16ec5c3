// varnell-devtools race track / race store, then session_race_history: the race events of a
// session from the tracker through the store to the request, seen from outside.
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

using varnell_test::run_devtools;
using varnell_test::TempDir;

namespace {

// The fields of a lap summary the steps do not vary.
#define LAP_REST                                                                        \
  R"("estimated":false,"valid":true,"avgSpeed":40,"maxSpeed":70,"fullThrottlePct":50,)" \
  R"("brakingPct":10,"coastingPct":5,"offTrackEvents":0,"sectorTimes":[],"hasSamples":false)"

// The tracker's start and the wall clock of the engine-clock origin, Unix ms.
constexpr const char* kSteps = R"({"startedAtMs":1767225600000,"steps":[
  {"op":"observe","observed_at_ms":1767225609900,"clock_ms":9900,"pit_signal":"out","lap":1,
   "position":3,"standings":[{"position":3,"name":"Me","inPit":false,"out":false,"player":true}]},
  {"op":"observe","observed_at_ms":1767225610000,"clock_ms":10000,"pit_signal":"in","speed":20},
  {"op":"observe","observed_at_ms":1767225610100,"clock_ms":10100,"pit_signal":"in","speed":0.5},
  {"op":"observe","observed_at_ms":1767225610200,"clock_ms":10200,"pit_signal":"in","speed":0.5},
  {"op":"observe","observed_at_ms":1767225612000,"clock_ms":12000,"pit_signal":"out","position":2},
  {"op":"lap","at_ms":1767225613000,"summary":{"lapId":"lap-a","number":2,"timeMs":90000,)" LAP_REST
                               R"(}},
  {"op":"lap","at_ms":1767225613500,"summary":{"lapId":"lap-a","number":2,"timeMs":90000,)" LAP_REST
                               R"(}},
  {"op":"lap","at_ms":1767225614000,"summary":{"lapId":"","number":3,"timeMs":91000,)" LAP_REST
                               R"(}},
  {"op":"lap","at_ms":1767225615000,"summary":{"lapId":"","number":4,"timeMs":92000,)" LAP_REST
                               R"(}},
  {"op":"lap","at_ms":1767225616000,"summary":{"lapId":"lap-z","number":0,"timeMs":1000,)" LAP_REST
                               R"(}},
  {"op":"end","at_ms":1767225620000}
]})";

// Reads the session back through a separate command run, so it sees only what was stored in the
// data directory. `value()` throws if the answer is not valid JSON.
varnell_core::json::Value race_request(const TempDir& dir, const std::string& params) {
  const auto out =
      run_devtools({"request", "session_race_history", params, "--data-dir", dir.path().string()});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  return varnell_core::json::parse(out.out).value();
}

// Sends one update for session "s1" on standard input. It returns the output of a run that should
// succeed and the error text of one that should fail, so callers can compare either message
// directly.
std::string store(const TempDir& dir, const std::string& update, int exit_code = 0) {
  const auto out =
      run_devtools({"race", "store", "--session", "s1", "--data-dir", dir.path().string()}, update);
  EXPECT_EQ(out.exit_code, exit_code) << out.err;
  return exit_code == 0 ? out.out : out.err;
}

std::string event_text(const std::string& id, long long at_ms, const std::string& kind) {
  return R"({"id":")" + id + R"(","atMs":)" + std::to_string(at_ms) + R"(,"kind":")" + kind +
         R"(","complete":true})";
}

// "isFinal" and "provenance" are given values that the store must not keep: the tests expect false
// and "normalizedTelemetry" when reading back. `extra` holds standings entries as JSON text.
std::string observation_text(long long at_ms, const std::string& extra = "") {
  return R"({"observedAtMs":)" + std::to_string(at_ms) + R"(,"position":4,"standings":[)" + extra +
         R"(],"pitSignalAvailable":true,"isFinal":true,"provenance":"other"})";
}

}  // namespace

// Follows eleven steps to eight events. The two slow observations in the pits add none, and the
// second "lap-a" is dropped as a duplicate. The laps with an empty id are both kept, so an empty
// id does not count as a repeated one.
TEST(RaceCommand, TrackStoresWhatTheRequestAnswers) {
  TempDir dir;
  const auto out =
      run_devtools({"race", "track", "--session", "s1", "--data-dir", dir.path().string()}, kSteps);
  ASSERT_EQ(out.exit_code, 0) << out.err;
  // One line per non-empty update: start with its observation, entry, exit, three laps, the
  // lap 0, the end with the last observation.
  std::vector<std::string> lines;
  // Collects only text that ends with a line feed; an unterminated rest would not be counted.
  for (std::size_t at = 0, nl; (nl = out.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 8u) << out.out;
  for (const auto& line : lines)
    EXPECT_EQ(varnell_core::json::parse(line).value().size(), 2u) << line;

  const auto h = race_request(dir, R"({"sessionId":"s1"})");
  ASSERT_EQ(h["totalEvents"], 8);
  const auto& events = h["events"];
  ASSERT_EQ(events.size(), 8u);
  const char* kinds[] = {"sessionStarted", "pitEntry",     "pitExit",      "lapCompleted",
                         "lapCompleted",   "lapCompleted", "lapCompleted", "sessionEnded"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(events[i]["kind"], kinds[i]) << i;
  EXPECT_EQ(events[0]["atMs"], 1767225600000);
  EXPECT_EQ(events[0]["lap"], 1);
  EXPECT_EQ(events[0]["position"], 3);
  EXPECT_EQ(events[1]["atMs"], 1767225610000);
  EXPECT_EQ(events[1]["complete"], false);
  // Entry at clock 10,000 and exit at 12,000 give 2,000 ms. Only the 100 ms between the two
  // observations at speed 0.5, from 10,100 to 10,200, count as stationary; the stretches next to
  // the entry at speed 20 and the exit do not.
  EXPECT_EQ(events[2]["durationMs"], 2000.0);
  EXPECT_EQ(events[2]["stationaryMs"], 100.0);
  EXPECT_EQ(events[2]["position"], 2);
  EXPECT_EQ(events[3]["lapId"], "lap-a");
  EXPECT_EQ(events[3]["lap"], 2);
  // The empty id in the input comes back as null.
  EXPECT_EQ(events[4]["lapId"], nullptr);
  EXPECT_EQ(events[5]["lap"], 4);
  EXPECT_EQ(events[6]["lap"], 0);
  EXPECT_EQ(events[7]["lap"], 4);  // lap 0 left the current lap
  EXPECT_EQ(events[7]["atMs"], 1767225620000);
  // 36 characters are the length of a UUID in text form.
  for (const auto& e : events) EXPECT_EQ(e["id"].get<std::string>().size(), 36u);

  const auto& o = h["observation"];
  // The time is that of the last observe step, eight seconds before the end event.
  EXPECT_EQ(o["observedAtMs"], 1767225612000);  // the end's observation replaced the first
  EXPECT_EQ(o["position"], 2);
  EXPECT_EQ(o["pitSignalAvailable"], true);
  EXPECT_EQ(o["isFinal"], false);
  EXPECT_EQ(o["provenance"], "normalizedTelemetry");
  ASSERT_EQ(o["standings"].size(), 1u);
  EXPECT_EQ(o["standings"][0]["name"], "Me");
  // A field the input never gave is left out, not stored as null.
  EXPECT_FALSE(o["standings"][0].contains("lapFraction"));
}

TEST(RaceCommand, StoreReplacesCleansAndRefuses) {
  TempDir dir;
  EXPECT_EQ(store(dir, R"({"events":[)" + event_text("e1", 100, "sessionStarted") +
                           "],"
                           R"("observation":)" +
                           observation_text(5000) + "}"),
            "null\n");
  // Older: kept; newer: replaced, cleaned and forced.
  store(dir, R"({"events":[],"observation":)" + observation_text(4000) + "}");
  // The update at 4000 is accepted without an error, but its observation does not displace the
  // newer one at 5000.
  EXPECT_EQ(race_request(dir, R"({"sessionId":"s1"})")["observation"]["observedAtMs"], 5000);
  store(dir,
        R"({"events":[],"observation":)" +
            observation_text(6000, R"({"position":1001,"name":"far","inPit":false,"out":false,)"
                                   R"("player":false},{"position":1,"name":"A","gapMs":-3,)"
                                   R"("inPit":false,"out":false,"player":false,"x":0.1})") +
            "}");
  auto o = race_request(dir, R"({"sessionId":"s1"})")["observation"];
  EXPECT_EQ(o["observedAtMs"], 6000);
  EXPECT_EQ(o["isFinal"], false);
  EXPECT_EQ(o["provenance"], "normalizedTelemetry");
  // The entry at position 1001 is gone, while the one with a negative gap stays and only loses
  // that value, which becomes null.
  ASSERT_EQ(o["standings"].size(), 1u);
  EXPECT_EQ(o["standings"][0]["gapMs"], nullptr);
  // A field the store does not know is kept, and its number is still written as 0.1 after the
  // round trip.
  EXPECT_EQ(varnell_core::json::dump(o["standings"][0]["x"]), "0.1");
  // Equal, with the first end: replaced; the same again: kept.
  store(dir, R"({"events":[)" + event_text("end", 7000, "sessionEnded") +
                 R"(],"observation":{"observedAtMs":6000,"position":9,"standings":[],)"
                 R"("pitSignalAvailable":false,"isFinal":false,"provenance":"x"}})");
  EXPECT_EQ(race_request(dir, R"({"sessionId":"s1"})")["observation"]["position"], 9);
  // The end event is already stored, so this update brings nothing new. With the observation time
  // also unchanged, position 9 stays and 8 is ignored.
  store(dir, R"({"events":[)" + event_text("end", 7000, "sessionEnded") +
                 R"(],"observation":{"observedAtMs":6000,"position":8,"standings":[],)"
                 R"("pitSignalAvailable":false,"isFinal":false,"provenance":"x"}})");
  EXPECT_EQ(race_request(dir, R"({"sessionId":"s1"})")["observation"]["position"], 9);

  // A blank id refuses the whole update; a bad text is the reader's error.
  EXPECT_EQ(store(dir,
                  R"({"events":[)" + event_text("e9", 9, "lapCompleted") + "," +
                      event_text(" ", 9, "lapCompleted") + "]}",
                  1),
            "error: race event id is empty\n");
  // Column 21 is the brace that closes the event object, the point where the reader knows that
  // `atMs` is missing.
  EXPECT_EQ(store(dir, R"({"events":[{"id":"x"}]})", 1),
            "error: missing field `atMs` at line 1 column 21\n");
  // Only "e1" and "end" are counted. The repeated end was not added again, and the valid "e9" was
  // not stored, because it shared an update with a blank id.
  EXPECT_EQ(race_request(dir, R"({"sessionId":"s1"})")["totalEvents"], 2);
}

TEST(RaceCommand, HistoryLimits) {
  TempDir dir;
  std::string update = R"({"events":[)";
  // The events are one millisecond apart, from 1000 to 1149, so their order in time is the order
  // of their numbers.
  for (int i = 0; i < 150; ++i)
    update += (i ? "," : "") + event_text("e" + std::to_string(i), 1000 + i, "lapCompleted");
  store(dir, update + "]}");
  const auto h = race_request(dir, R"({"sessionId":"s1"})");
  EXPECT_EQ(h["totalEvents"], 150);
  // Without a limit the answer holds the newest 100 events, oldest first, so it starts with e50.
  // `totalEvents` still counts all 150.
  ASSERT_EQ(h["events"].size(), 100u);
  EXPECT_EQ(h["events"][0]["id"], "e50");

  struct Case {
    const char* params;
    const char* err;
  };
  // 0 and 501 lie just outside the range. A fraction, a null and a number written as text are
  // refused as well, so an explicit null is not the same as leaving the limit out. A session id of
  // blanks counts as missing.
  const Case bad[] = {
      {R"({"sessionId":"s1","limit":0})", "error: limit must be an integer between 1 and 500\n"},
      {R"({"sessionId":"s1","limit":501})", "error: limit must be an integer between 1 and 500\n"},
      {R"({"sessionId":"s1","limit":2.5})", "error: limit must be an integer between 1 and 500\n"},
      {R"({"sessionId":"s1","limit":null})", "error: limit must be an integer between 1 and 500\n"},
      {R"({"sessionId":"s1","limit":"5"})", "error: limit must be an integer between 1 and 500\n"},
      {R"({"sessionId":"   "})", "error: missing sessionId\n"},
  };
  for (const Case& c : bad) {
    const auto out = run_devtools(
        {"request", "session_race_history", c.params, "--data-dir", dir.path().string()});
    EXPECT_EQ(out.exit_code, 1) << c.params;
    EXPECT_EQ(out.err, c.err) << c.params;
  }
  const auto unknown = run_devtools({"request", "session_race_history", R"({"sessionId":"x"})",
                                     "--data-dir", dir.path().string()});
  // An unknown session is no error: it gets the same shape of answer with nothing in it.
  EXPECT_EQ(unknown.out, "{\"events\":[],\"observation\":null,\"totalEvents\":0}\n");
}

TEST(RaceCommand, BadInputAndArguments) {
  TempDir dir;
  struct Case {
    const char* input;
    const char* err;
  };
  // The columns tell where reading stopped. For an unknown variant it is the closing quote of the
  // word, such as column 37 for "fly"; for a missing field it is the brace that closes the object.
  // Editing an input therefore shifts its column.
  const Case bad[] = {
      {R"({"startedAtMs":1,"steps":[{"op":"fly","at_ms":1}]})",
       "error: unknown variant `fly`, expected one of `observe`, `lap`, `timing_break`, `end` at "
       "line 1 column 37\n"},
      {R"({"startedAtMs":1,"steps":[{"op":"observe","clock_ms":1}]})",
       "error: missing field `observed_at_ms` at line 1 column 55\n"},
      {R"({"steps":[]})", "error: missing field `startedAtMs` at line 1 column 12\n"},
      {R"({"startedAtMs":1,"steps":[{"op":"observe","observed_at_ms":1,"clock_ms":1,)"
       R"("pit_signal":"maybe"}]})",
       "error: unknown variant `maybe`, expected `out` or `in` at line 1 column 94\n"},
  };
  for (const Case& c : bad) {
    const auto out = run_devtools(
        {"race", "track", "--session", "s1", "--data-dir", dir.path().string()}, c.input);
    EXPECT_EQ(out.exit_code, 1) << c.input;
    EXPECT_EQ(out.err, c.err) << c.input;
    // Nothing may be printed for a script that cannot be read.
    EXPECT_EQ(out.out, "");
  }
  // The input "{}" lacks `startedAtMs` and would end with 1 if it were read, so exit code 2 shows
  // that the arguments are checked first. A blank session name is refused like a missing one.
  EXPECT_EQ(run_devtools({"race", "track", "--data-dir", dir.path().string()}, "{}").exit_code, 2);
  EXPECT_EQ(run_devtools({"race", "track", "--session", " "}, "{}").exit_code, 2);
  EXPECT_EQ(run_devtools({"race", "fly"}).exit_code, 2);
}
