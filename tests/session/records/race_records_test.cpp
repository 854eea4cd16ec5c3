/*
 * Pins the JSON text of session events, race observations and race updates, together with the
 * error texts their readers give. A test builds a record in memory, writes it with its `_json`
 * function and compares the string, or reads that string back and compares the record with `==`,
 * so writer and reader are held to the same keys. Errors are compared literally, for events with
 * line and column, so a change of wording, key order or null handling shows up here as a string
 * difference.
 */
#include "session/records/race_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "json/json.h"

namespace varnell_core::session::records {
namespace {

constexpr const char* kId = "5f0c7d3e-2b1a-4c9d-8e7f-6a5b4c3d2e1f";

// Fixed id and time keep the written text comparable. The optional members stay unset, so a test
// that sets a few of them also shows how the others are written: as null, not left out.
SessionEvent event(SessionEventKind kind) {
  SessionEvent e;
  e.id = kId;
  e.atMs = 1767225600000;
  e.kind = kind;
  return e;
}

// "(read)" marks success, so one table can hold accepted and refused texts side by side.
std::string event_error(std::string_view text) {
  auto r = parse_session_event(text);
  return r ? std::string("(read)") : json::json_error_text(r.error());
}

TEST(SessionEvent, TextsWriteEveryKey) {
  SessionEvent bare = event(SessionEventKind::SessionStarted);
  bare.complete = true;
  EXPECT_EQ(session_event_json(bare),
            R"({"id":"5f0c7d3e-2b1a-4c9d-8e7f-6a5b4c3d2e1f","atMs":1767225600000,)"
            R"("kind":"sessionStarted","lap":null,"lapId":null,"position":null,)"
            R"("durationMs":null,"stationaryMs":null,"complete":true})");
  SessionEvent exit = event(SessionEventKind::PitExit);
  exit.lap = 7;
  exit.position = 3;
  exit.durationMs = 23000.0;
  exit.complete = true;
  EXPECT_EQ(session_event_json(exit),
            R"({"id":"5f0c7d3e-2b1a-4c9d-8e7f-6a5b4c3d2e1f","atMs":1767225600000,)"
            R"("kind":"pitExit","lap":7,"lapId":null,"position":3,)"
            R"("durationMs":23000.0,"stationaryMs":null,"complete":true})");
  // JSON has no NaN, so the writer has to put null in its place; the text could not be read back
  // otherwise.
  exit.stationaryMs = std::nan("");
  EXPECT_NE(session_event_json(exit).find(R"("stationaryMs":null)"), std::string::npos);
  SessionEvent lap = event(SessionEventKind::LapCompleted);
  lap.lapId = "lap-1";
  auto back = parse_session_event(session_event_json(lap));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, lap);
}

TEST(SessionEvent, ReadingCases) {
  // Left open at 36 characters, which is where the expected columns come from: a closing brace
  // lands on column 37, and the -3 of a bad `position` ends on column 67. A repeated key is
  // reported at the end of the key itself, column 60, before its value.
  const std::string head = R"({"id":"e","atMs":5,"kind":"pitEntry")";
  struct Case {
    std::string text;
    std::string error;
    const char* why;
  };
  const Case cases[] = {
      {head + "}", "missing field `complete` at line 1 column 37", "no complete"},
      {head + R"(,"complete":false,"lap":-3,"x":[{}]})", "(read)", "negative lap, unknown key"},
      {R"({"id":"e","atMs":5,"kind":"PitEntry","complete":true})",
       "unknown variant `PitEntry`, expected one of `sessionStarted`, `lapCompleted`, `pitEntry`, "
       "`pitExit`, `pitInterrupted`, `sessionEnded` at line 1 column 36",
       "kind is case-sensitive"},
      {head + R"(,"complete":false,"position":-3})",
       "invalid value: integer `-3`, expected u32 at line 1 column 67", "negative position"},
      {head + R"(,"complete":false,"lap":1.5})",
       "invalid type: floating point `1.5`, expected i32 at line 1 column 63", "fractional lap"},
      {head + R"(,"complete":false,"atMs":6})", "duplicate field `atMs` at line 1 column 60",
       "repeated key"},
      {R"(["e",5,"pitEntry",null,null,null,null,null])",
       "invalid length 8, expected struct SessionEvent with 9 elements at line 1 column 43",
       "short array"},
      {R"(["e",5,"pitEntry",null,null,null,null,null,true,1])",
       "trailing characters at line 1 column 48", "long array"},
      {head + R"(,"complete":false} {})", "trailing characters at line 1 column 56",
       "second value"},
  };
  for (const Case& c : cases) EXPECT_EQ(event_error(c.text), c.error) << c.why;

  // The table shows just that a negative lap is accepted; this checks that the sign survives.
  // `position` is unsigned and refuses the same number.
  auto lap = parse_session_event(head + R"(,"complete":false,"lap":-3})");
  ASSERT_TRUE(lap);
  EXPECT_EQ(lap->lap, -3);
  // A record may also be an array, with its values in the order of the written keys: `lap` is 2,
  // `lapId` null and `position` 1.
  auto array = parse_session_event(R"(["e",5,"pitEntry",2,null,1,null,null,false])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->position, 1u);
  EXPECT_FALSE(array->lapId);
}

TEST(RaceObservation, TextAndReading) {
  RaceObservation o;
  o.observedAtMs = 1767225600123;
  o.provenance = std::string(kNormalizedTelemetry);
  EXPECT_EQ(race_observation_json(o),
            R"({"observedAtMs":1767225600123,"position":null,"standings":[],)"
            R"("pitSignalAvailable":false,"isFinal":false,"provenance":"normalizedTelemetry"})");
  auto back = parse_race_observation(race_observation_json(o));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, o);

  // The first round trip had a null position and no cars; this one covers a set position and a
  // nested car.
  o.position = 2;
  o.standings.resize(1);
  o.standings[0].position = 2;
  o.standings[0].player = true;
  back = parse_race_observation(race_observation_json(o));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, o);

  // `provenance` is absent as well, but the error names the field that comes first in the written
  // order. The absent `position` is no error, as it is optional.
  auto missing = parse_race_observation(R"({"observedAtMs":1,"standings":[],"isFinal":false})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `pitSignalAvailable`");
  auto bad_car = parse_race_observation(
      R"({"observedAtMs":1,"standings":[{"position":1}],"pitSignalAvailable":true,"isFinal":false,"provenance":"p"})");
  ASSERT_FALSE(bad_car);
  EXPECT_EQ(bad_car.error().message, "missing field `name`");
  auto short_array = parse_race_observation("[1,null,[],true,false]");
  ASSERT_FALSE(short_array);
  EXPECT_EQ(short_array.error().message,
            "invalid length 5, expected struct RaceObservation with 6 elements");
}

TEST(RaceUpdate, TextAndReading) {
  RaceUpdate u;
  EXPECT_TRUE(u.empty());
  EXPECT_EQ(race_update_json(u), R"({"events":[],"observation":null})");
  u.events.push_back(new_race_event(SessionEventKind::SessionEnded, 9, 4, std::nullopt, 1,
                                    std::nullopt, std::nullopt, true));
  // The id is generated in UUID form: 36 characters with dashes, where index 14 holds the version
  // digit, 4 for a random UUID.
  EXPECT_EQ(u.events[0].id.size(), 36u);
  EXPECT_EQ(u.events[0].id[14], '4');
  u.observation = RaceObservation{9, 1, {}, true, false, std::string(kNormalizedTelemetry)};
  auto back = parse_race_update(race_update_json(u));
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  EXPECT_EQ(*back, u);

  // A null observation and an absent one read as the same record, while `events` has to be present
  // even when it is empty.
  auto null_obs = parse_race_update(R"({"events":[],"observation":null})");
  auto no_obs = parse_race_update(R"({"events":[]})");
  ASSERT_TRUE(null_obs);
  ASSERT_TRUE(no_obs);
  EXPECT_EQ(*null_obs, *no_obs);
  auto no_events = parse_race_update(R"({"observation":null})");
  ASSERT_FALSE(no_events);
  EXPECT_EQ(no_events.error().message, "missing field `events`");
  auto short_array = parse_race_update("[[]]");
  ASSERT_FALSE(short_array);
  EXPECT_EQ(short_array.error().message,
            "invalid length 1, expected struct RaceUpdate with 2 elements");
}

}  // namespace
}  // namespace varnell_core::session::records
