/*
 * Checks the exact JSON that each kind of engine event is written as. A helper such as frame_event
 * or notice_event wraps the data, and engine_event_json turns the result into an object with the
 * kind under "t" and the data under "d". Most checks compare whole texts, which fixes member order
 * and number form as well as the values. Where a part has a serializer of its own, the expected
 * text is built with that serializer, so its format isn't repeated here.
 */
#include "engine/events/engine_event_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/json.h"
#include "model/standings_json.h"
#include "normalized/channel_ids.h"
#include "session/records/lap_summary.h"
#include "support/non_finite.h"

namespace varnell_core::engine::events {
namespace {

using gt7::protocol::raw::PacketMode;
using gt7::protocol::raw::PacketType;
using model::CallTier;
using varnell_test::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes a notice through both steps, wrapping and writing, for the tests that check notice texts.
std::string json_of(const Notice& notice) { return engine_event_json(notice_event(notice)); }

// Only two channels are set. The others keep the value a new Frame gives them, which has to come
// out as null, since JSON has no form for a non-finite number.
TEST(FrameEvent, WritesEveryChannelWithNullForAbsentValues) {
  normalized::Frame frame;
  frame.seq = 7;
  frame.t = 1234.5;
  frame.cap = 4;
  frame.source = 3;
  frame.v[0] = 1.0;
  frame.v[1] = kInf;  // no channel holds one, but a non-finite value is still null
  const std::string text = engine_event_json(frame_event(frame));
  // rfind with position 0 can match only at the start, so this is a prefix test. It fixes the
  // header and the first three channels without spelling out the rest.
  ASSERT_EQ(text.rfind(
                R"({"t":"frame","d":{"seq":7,"t":1234.5,"cap":4,"source":3,"v":[1.0,null,null)", 0),
            0u)
      << text;
  const auto parsed = json::parse(text).value();
  const json::Value& v = parsed.at("d").at("v");
  // The size is asserted before the loop, so a frame that dropped its absent channels fails here
  // and can't pass by having fewer values to check.
  ASSERT_EQ(v.size(), normalized::kChannelCount);
  // Starts at 1 because channel 0 holds the 1.0. Index 1 is the infinity from above and must be
  // null like the unset ones.
  for (std::size_t i = 1; i < v.size(); ++i) EXPECT_TRUE(v[i].is_null()) << i;
}

TEST(SessionEvent, NoReferenceNoValidLapAndAMissingSectorTimeAreNull) {
  session::records::SessionSnapshot snap;
  snap.version = 3;
  snap.sessionId = "s-1";
  snap.state = session::records::SessionState::LapRunning;
  snap.track.name = "Unknown Track";
  snap.track.sectors = {0.5};
  snap.sectors.boundaries = {0.5};
  // A sector without a time keeps its place as null, so that a time's position still tells its
  // sector. One boundary makes two sectors, hence two entries in each list.
  snap.sectors.best = {31000.0, std::nullopt};
  snap.sectors.last = {std::nullopt, std::nullopt};
  snap.sectors.reference = {std::nullopt, std::nullopt};
  snap.sectors.currentIndex = 1;
  // The values are in the struct's order, which differs from the written one: 120.0 is the fourth
  // value here but comes out last, as "t".
  snap.referenceTrace = {{1.5f, -2.25f, 40.0f, 120.0f, 255, 0, 3}};
  EXPECT_EQ(engine_event_json(session_event(snap)),
            R"({"t":"session","d":{"version":3,"sessionId":"s-1","state":"LAP_RUNNING","laps":[],)"
            R"("reference":null,"referenceTrace":[{"x":1.5,"z":-2.25,"speed":40.0,"throttle":255,)"
            R"("brake":0,"gear":3,"t":120.0}],"track":{"id":null,"name":"Unknown Track",)"
            R"("learning":true,"probable":false,"points":[],"lengthM":0.0,"sectors":[0.5]},)"
            R"("sectors":{"boundaries":[0.5],"best":[31000.0,null],"last":[null,null],)"
            R"("reference":[null,null],"currentIndex":1},"bestLap":null}})");
}

TEST(SessionEvent, ReferenceAndBestLap) {
  session::records::SessionSnapshot snap;
  snap.sessionId = "s";
  // The closing true isn't written as a boolean; it comes out as "source":"gameDistance".
  snap.reference = session::records::SnapshotReference{"lap-9", 9, 92000.25,
                                                       model::ReferenceMode::Previous, true};
  snap.bestLap = 4;
  const std::string text = engine_event_json(session_event(snap));
  // Only the parts that were null in the test before are looked for, since the rest of the layout
  // is already fixed there.
  EXPECT_NE(text.find(R"("reference":{"lapId":"lap-9","lap":9,"timeMs":92000.25,)"
                      R"("mode":"previous","source":"gameDistance"})"),
            std::string::npos)
      << text;
  // The two closing braces are part of the search, so bestLap must also be the last member.
  EXPECT_NE(text.find(R"("bestLap":4}})"), std::string::npos) << text;
}

TEST(MetaEvent, MembersInByteOrderOfTheirIds) {
  // The ids are given in the opposite order to the expected one, so the output shows sorting and
  // not the order of insertion.
  const MetaChannels meta = {{"vehicle.carName", "X"}, {"session.trackName", "Y"}};
  EXPECT_EQ(engine_event_json(meta_event(meta)),
            R"({"t":"meta","d":{"session.trackName":"Y","vehicle.carName":"X"}})");
  // With no channels the data is still an object, not null.
  EXPECT_EQ(engine_event_json(meta_event(MetaChannels{})), R"({"t":"meta","d":{}})");
}

TEST(StatusEvent, FreshStatusHasTheTwentyFourKeys) {
  const std::string text = engine_event_json(status_event(model::EngineStatus{}));
  // Values that aren't known yet are written as null and never left out, so the set of keys stays
  // the same. Counters start as 0, while packetRate and packetLossPct are floating point and start
  // as 0.0.
  EXPECT_EQ(
      text,
      R"({"t":"status","d":{"source":"none","state":"DISCONNECTED","psIp":null,"localPort":0,)"
      R"("mode":"AUTO","requested":null,"packetType":null,"packetId":null,"packetsReceived":0,)"
      R"("packetRate":0.0,"lastPacketAgeMs":null,"droppedEstimate":0,"packetLossPct":0.0,)"
      R"("heartbeatsSent":0,"heartbeatAgeMs":null,"decryptErrors":0,"unknownSizes":0,)"
      R"("ignoredPackets":0,"discovering":false,"messageKey":"conn.msg.idle","lastError":null,)"
      R"("recording":false,"replay":null,"game":"gt7"}})");
  // Counting the parsed members also catches a repeated key, which would collapse into one and
  // leave fewer than 24.
  EXPECT_EQ(json::parse(text).value().at("d").size(), 24u);
}

// The mode and the packet type are separate enums, each with its own Tilde, and both have to give
// the same text in the status and in the notice.
TEST(StatusEvent, TheThirdLayoutIsTildeEverywhere) {
  model::EngineStatus s;
  s.mode = PacketMode::Tilde;
  s.requested = PacketType::Tilde;
  s.packetType = PacketType::Tilde;
  const std::string text = engine_event_json(status_event(s));
  EXPECT_NE(text.find(R"("mode":"TILDE","requested":"TILDE","packetType":"TILDE")"),
            std::string::npos)
      << text;
  EXPECT_EQ(json_of({Notice::PacketDetected{PacketType::Tilde}}),
            R"({"t":"notice","d":{"kind":"packetDetected","packet":"TILDE"}})");
}

// Holds just the "d" part of the expected text; the loop adds the wrapper that is the same for
// every notice.
struct NoticeCase {
  Notice notice;
  const char* text;
};

TEST(NoticeEvent, EachKindWritesItsMembers) {
  session::records::LapSummary lap;
  lap.lapId = "L";
  lap.number = 2;
  // Made by the lap summary's own serializer, so a change to that format doesn't break this test,
  // only a notice that writes the lap differently.
  const std::string lap_json = session::records::serialize_lap_summary(lap);
  // A session notice is nested: the outer kind is "session", and the inner notice has a kind of
  // its own. Empty values stay visible, as with the persistence rows, where a missing lapId is
  // null and an empty detail is "". The quotes inside the last detail must come out escaped.
  const std::vector<NoticeCase> cases = {
      {{Notice::Maintenance{true}}, R"({"kind":"maintenance","active":true})"},
      {{Notice::DataRestored{{1, 2, 3, 4, 5, 6, 7, {"w"}}}},
       R"({"kind":"dataRestored","report":{"setupsAdded":1,"sessionsAdded":2,"lapsAdded":3,)"
       R"("referencesAdded":4,"eventsAdded":5,"filesAdded":6,"skipped":7,"warnings":["w"]}})"},
      {{Notice::Persistence{"s", std::nullopt, PersistenceState::Error, 3, "disk full"}},
       R"({"kind":"persistence","sessionId":"s","lapId":null,"state":"error","pending":3,)"
       R"("detail":"disk full"})"},
      {{Notice::Persistence{"s", "l", PersistenceState::Saving, 0, ""}},
       R"({"kind":"persistence","sessionId":"s","lapId":"l","state":"saving","pending":0,)"
       R"("detail":""})"},
      {{Notice::Session{session::records::SessionStarted{"s", 1234}}},
       R"({"kind":"session","notice":{"kind":"sessionStarted","sessionId":"s","carCode":1234}})"},
      {{Notice::Session{session::records::TrackIdentified{"t", "Monza", true}}},
       R"({"kind":"session","notice":{"kind":"trackIdentified","trackId":"t","name":"Monza",)"
       R"("probable":true}})"},
      {{Notice::Connected{}}, R"({"kind":"connected"})"},
      {{Notice::ConnectionLost{}}, R"({"kind":"connectionLost"})"},
      {{Notice::PlayStationFound{"192.168.1.30"}},
       R"({"kind":"playStationFound","ip":"192.168.1.30"})"},
      {{Notice::PlayStationNotFound{}}, R"({"kind":"playStationNotFound"})"},
      {{Notice::GameDetected{model::GameId::Ams2}}, R"({"kind":"gameDetected","game":"ams2"})"},
      {{Notice::SessionEnded{"s", 12}}, R"({"kind":"sessionEnded","sessionId":"s","laps":12})"},
      {{Notice::RecordingStarted{"/r/a.gt7rec"}},
       R"({"kind":"recordingStarted","path":"/r/a.gt7rec"})"},
      {{Notice::RecordingStopped{"/r/a.gt7rec"}},
       R"({"kind":"recordingStopped","path":"/r/a.gt7rec"})"},
      {{Notice::Error{"error.gameOpen", "port \"5300\" busy"}},
       R"({"kind":"error","key":"error.gameOpen","detail":"port \"5300\" busy"})"},
  };
  for (const NoticeCase& c : cases)
    EXPECT_EQ(json_of(c.notice), std::string(R"({"t":"notice","d":)") + c.text + "}");
  // A completed lap carries the lap summary's own JSON.
  EXPECT_EQ(json_of({Notice::Session{session::records::LapCompleted{lap, "s"}}}),
            R"({"t":"notice","d":{"kind":"session","notice":{"kind":"lapCompleted",)"
            R"("sessionId":"s","lap":)" +
                lap_json + "}}}");
}

TEST(TracksEvent, EntriesInOrderWithTheCurrentOneMarked) {
  // The second point of the first track has a NaN, which must become null inside its pair. The
  // second track is empty throughout and shows that empty texts and lists are still written.
  const std::vector<TrackListEntry> tracks = {
      {"a", "Monza", "GP", -5, 5793.0, 120, {0.3, 0.6}, {{1.0, 2.0}, {3.5, kNaN}}, true},
      {"b", "", "", 0, 0.0, 0, {}, {}, false}};
  EXPECT_EQ(engine_event_json(tracks_event(tracks)),
            R"({"t":"tracks","d":[{"id":"a","name":"Monza","layout":"GP","created":-5,)"
            R"("lengthM":5793.0,"sampleCount":120,"sectors":[0.3,0.6],)"
            R"("points":[[1.0,2.0],[3.5,null]],"current":true},{"id":"b","name":"",)"
            R"("layout":"","created":0,"lengthM":0.0,"sampleCount":0,"sectors":[],)"
            R"("points":[],"current":false}]})");
  // No tracks gives an empty array, so a reader gets a list in either case.
  EXPECT_EQ(engine_event_json(tracks_event({})), R"({"t":"tracks","d":[]})");
}

TEST(StandingsEvent, EmptyListAndOneCar) {
  EXPECT_EQ(engine_event_json(standings_event({})), R"({"t":"standings","d":[]})");
  model::CarStanding car;
  car.position = 1;
  car.name = "Ana";
  const std::string text = engine_event_json(standings_event({car}));
  std::string expected;
  // Writes the car into the string, which starts empty, so that only the wrapper and the brackets
  // are spelled out in this test.
  model::standings_to_json(car, expected);
  EXPECT_EQ(text, R"({"t":"standings","d":[)" + expected + "]}");
}

TEST(EngineerEvent, ClipsAndNoteOnlyWhenPresent) {
  // The two empty braces are the clips and the note: an empty clip list and an absent note, both
  // of which are left out of the JSON.
  const std::string bare =
      engine_event_json(engineer_event({"box_now", CallTier::Critical, {}, {}}));
  EXPECT_EQ(bare, R"({"t":"engineer","d":{"id":"box_now","tier":"critical"}})");
  // The first 15 characters are the opening brace, "t", the colon and "engineer" in quotes, so the
  // kind comes before the data.
  EXPECT_EQ(bare.substr(0, 15), R"({"t":"engineer")");
  EXPECT_EQ(engine_event_json(engineer_event(
                {"max.answer", CallTier::Info, {"a", "b"}, std::string("Fuel for 3 laps")})),
            R"({"t":"engineer","d":{"id":"max.answer","tier":"info","clips":["a","b"],)"
            R"("note":"Fuel for 3 laps"}})");
  // An empty note is still a note and is written as "", unlike an absent one. An empty clip list
  // gets no such treatment and is dropped.
  EXPECT_EQ(engine_event_json(engineer_event({"x", CallTier::Important, {}, std::string()})),
            R"({"t":"engineer","d":{"id":"x","tier":"important","note":""}})");
}

TEST(EventKinds, TagsFollowTheTableOrder) {
  const normalized::Frame frame;
  const Notice notice{Notice::Connected{}};
  EXPECT_EQ(frame_event(frame).kind(), EventKind::Frame);
  // The numbers are compared as plain integers, so adding or moving a kind ahead of these two
  // fails here even though the names still compile.
  EXPECT_EQ(static_cast<int>(notice_event(notice).kind()), 4);
  EXPECT_EQ(static_cast<int>(engineer_event(EngineerCall{}).kind()), 7);
  EXPECT_EQ(event_kind_text(EventKind::Standings), "standings");
}

}  // namespace
}  // namespace varnell_core::engine::events
