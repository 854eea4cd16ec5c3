/*
 * Checks the JSON text of a session snapshot, first for a new session as a whole and then for one
 * with a reference lap, a trace and laps. Each test fills the harness's session directly, takes
 * the snapshot and serializes it without running a frame.
 */
#include "session/live/snapshot.h"

#include <gtest/gtest.h>

#include "live_session_harness.h"

namespace varnell_test {
namespace {

TEST(SessionSnapshot, NewSessionByteForByte) {
  Harness h;
  // A fixed id replaces the generated one, which would make the whole text impossible to compare.
  h.s.session_id = "5b0f6d7e-0000-4000-8000-000000000001";
  const std::string third = "0.3333333333333333", two_thirds = "0.6666666666666666";
  const std::string sectors = "[" + third + "," + two_thirds + "]";
  EXPECT_EQ(session::records::session_snapshot_json(session::live::live_session_snapshot(h.s)),
            "{\"version\":1,\"sessionId\":\"5b0f6d7e-0000-4000-8000-000000000001\","
            "\"state\":\"WAITING\",\"laps\":[],\"reference\":null,\"referenceTrace\":[],"
            "\"track\":{\"id\":null,\"name\":\"Unknown Track\",\"learning\":true,"
            "\"probable\":false,\"points\":[],\"lengthM\":0.0,\"sectors\":" +
                sectors + "},\"sectors\":{\"boundaries\":" + sectors +
                ",\"best\":[null,null,null],\"last\":[null,null,null],"
                "\"reference\":[null,null,null],\"currentIndex\":0},\"bestLap\":null}");
}

TEST(SessionSnapshot, ReferenceTraceAndBestLap) {
  Harness h;
  session::live::ReferenceLap r;
  r.time_ms = 90'000.5;
  r.lap = 3;
  h.s.reference.lap = r;
  h.s.reference_mode = model::ReferenceMode::Previous;
  // The initializer follows the struct, where the time 16.7 comes fourth, while the JSON writes it
  // last as `t`. The floats must print in their short form, 0.1 and not the longer digits of the
  // same value as a double.
  h.s.reference.trace = {{0.1f, -2.5f, 40.25f, 16.7f, 255, 0, 3}};
  for (auto [number, time, valid] :
       {std::tuple{1, 91'000.0, false}, {2, 92'000.0, true}, {3, 92'000.0, true}}) {
    session::live::LapRecord lap;
    lap.summary.number = number;
    lap.summary.timeMs = time;
    lap.summary.valid = valid;
    h.s.laps.push_back(lap);
  }
  const auto snap = session::live::live_session_snapshot(h.s);
  EXPECT_EQ(snap.bestLap, 2);  // the invalid faster lap does not count; a tie keeps the earlier
  const std::string text = session::records::session_snapshot_json(snap);
  // No lap id was set on the reference, so it is written as null and the key stays.
  EXPECT_NE(text.find("\"reference\":{\"lapId\":null,\"lap\":3,\"timeMs\":90000.5,"
                      "\"mode\":\"previous\",\"source\":\"geometry\"}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"referenceTrace\":[{\"x\":0.1,\"z\":-2.5,\"speed\":40.25,\"throttle\":255,"
                      "\"brake\":0,\"gear\":3,\"t\":16.7}]"),
            std::string::npos)
      << text;
  // The last 12 characters are exactly `"bestLap":2}`, so this also shows that nothing follows the
  // best lap.
  EXPECT_EQ(text.substr(text.size() - 12), "\"bestLap\":2}");
  // Taking a snapshot changes nothing: the next one is the same.
  EXPECT_EQ(session::records::session_snapshot_json(session::live::live_session_snapshot(h.s)),
            text);
}

}  // namespace
}  // namespace varnell_test
