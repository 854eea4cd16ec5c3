/*
 * Builds sample engine events, writes each through engine_event_json, parses the text back and
 * compares it with the forms in engine_event_shapes. Notices come from one helper, the remaining
 * events are filled in by hand, and both go through mismatch_of, where nullopt means the text
 * fits. Filled and nearly empty values are paired, so a field is checked both when it has a value
 * and when it has none. The last test feeds broken JSON to the same check, since a check that
 * accepts everything would let the first two tests pass.
 */
#include "engine/events/event_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/events/engine_event_json.h"
#include "json/json.h"

// Every writer of an engine event is held to the form the web interface is generated from
// (web/generated/events.ts): a key renamed, dropped or given another type in one of them
// fails here rather than on the page.
namespace varnell_core::engine::events {
namespace {

std::optional<std::string> mismatch_of(const std::string& text) {
  return json::event_mismatch(json::parse(text).value(), engine_event_shapes());
}

// Gives the optional fields set here a value, so their written types are compared too. One sector
// time stays empty, so the list also holds an item without a value.
session::records::LapSummary full_lap() {
  session::records::LapSummary lap;
  lap.lapId = "lap-1";
  lap.number = 3;
  lap.timeMs = 92000.5;
  lap.invalidReason = "offTrack";
  lap.fuelUsed = 2.5;
  lap.sectorTimes = {30000.0, std::nullopt};
  lap.setup = std::vector<model::SetupItem>{{"ride", 1.5}};
  return lap;
}

// The list is kept by hand: a notice kind added to the engine is not checked until a sample of it
// is added here. Persistence appears twice, with and without a lap id, to cover both forms of that
// field.
std::vector<Notice> every_notice() {
  using session::records::SessionNotice;
  std::vector<Notice> all = {
      {Notice::Maintenance{true}},
      {Notice::DataRestored{{1, 2, 3, 4, 5, 6, 7, {"one warning"}}}},
      {Notice::Persistence{"s-1", "lap-1", PersistenceState::Error, 2, "disk full"}},
      {Notice::Persistence{"s-1", std::nullopt, PersistenceState::Saving, 0, ""}},
      {Notice::PacketDetected{gt7::protocol::raw::PacketType::Tilde}},
      {Notice::Connected{}},
      {Notice::ConnectionLost{}},
      {Notice::PlayStationFound{"192.168.1.30"}},
      {Notice::PlayStationNotFound{}},
      {Notice::GameDetected{model::GameId::IRacing}},
      {Notice::SessionEnded{"s-1", 12}},
      {Notice::RecordingStarted{"/r/a.vrec"}},
      {Notice::RecordingStopped{"/r/a.vrec"}},
      {Notice::Error{"error.gameOpen", "port busy"}},
  };
  // Session notices are a union inside the notice union, so each is wrapped in Notice::Session
  // before it joins the others.
  for (const SessionNotice& n : std::vector<SessionNotice>{
           session::records::SessionStarted{"s-1", 1234},
           session::records::LapCompleted{full_lap(), "s-1", std::nullopt, std::nullopt},
           session::records::TrackLearned{"t-1", "Track"},
           session::records::TrackIdentified{"t-1", "Track", true},
           session::records::ReferenceUpdated{91000.0, 4},
       })
    all.push_back({Notice::Session{n}});
  return all;
}

TEST(EventShapes, EveryNoticeKindMatchesItsForm) {
  for (const Notice& notice : every_notice()) {
    const std::string text = engine_event_json(notice_event(notice));
    EXPECT_EQ(mismatch_of(text), std::nullopt) << text;
  }
}

TEST(EventShapes, EveryOtherEventMatchesItsForm) {
  normalized::Frame frame;
  frame.v[0] = 1.5;
  session::records::SessionSnapshot snap;
  snap.sessionId = "s-1";
  // The default lap beside the full one shows that a lap with nothing filled in still fits the
  // form.
  snap.laps = {full_lap(), session::records::LapSummary{}};
  snap.reference = session::records::SnapshotReference{std::nullopt, 2, 90000.0,
                                                       model::ReferenceMode::Best, false};
  snap.referenceTrace = {{1.5f, -2.0f, 40.0f, 12.0f, 255, 0, 3}};
  snap.track.id = "t-1";
  snap.track.points = {{1.0, 2.0}};
  snap.sectors.best = {std::nullopt};
  snap.bestLap = 3;
  const MetaChannels meta = {{"vehicle.carName", "Car"}};
  model::EngineStatus status;
  status.psIp = "192.168.1.30";
  status.packetType = gt7::protocol::raw::PacketType::C;
  status.replay = model::ReplayStatus{"/r/a.vrec", true, 1.0, 10.0, 20.0};
  status.packetRate = std::numeric_limits<double>::quiet_NaN();  // written null
  const std::vector<TrackListEntry> tracks = {
      {"t-1", "Track", "", 1700000000000, 4100.5, 900, {0.3, 0.6}, {{0.0, 1.0}}, true}};
  model::CarStanding car;
  car.name = "Driver";
  car.lapFraction = 0.25f;
  model::CarStanding bare;
  bare.team = "Team";
  const std::vector<model::CarStanding> cars = {car, bare};
  const model::EngineerCall call{"fuel.low", model::CallTier::Critical, {"a", "b"}, "2 laps"};
  const model::EngineerCall bare_call{"gap", model::CallTier::Info, {}, std::nullopt};
  const session::records::SessionSnapshot empty_snap;
  const model::EngineStatus first_status;

  // Snapshot, status and engineer call each go in twice, once filled and once bare.
  for (const EngineEvent& event :
       {frame_event(frame), session_event(snap), session_event(empty_snap), meta_event(meta),
        status_event(status), status_event(first_status), tracks_event(tracks),
        standings_event(cars), engineer_event(call), engineer_event(bare_call)}) {
    const std::string text = engine_event_json(event);
    EXPECT_EQ(mismatch_of(text), std::nullopt) << text;
  }
}

// The check itself: what it refuses, and the place it names.
TEST(EventShapes, RefusesWhatLeavesTheForm) {
  // The expected text gives the path to the fault, then the reason. List items count from 0, so
  // the "x" in [1,"x"] is d.v[1]. Map keys are appended as they are, so the key vehicle.carName
  // gives d.vehicle.carName.
  const struct {
    std::string text;
    std::string mismatch;
    const char* why;
  } cases[] = {
      {R"({"t":"engineer","d":{"id":"x"}})", "d.tier: missing", "a key left out"},
      {R"({"t":"engineer","d":{"id":7,"tier":"info"}})", "d.id: not a text", "a wrong type"},
      {R"({"t":"engineer","d":{"id":"x","tier":"loud"}})", "d.tier: not one of CallTier",
       "a text outside its list"},
      {R"({"t":"notice","d":{"kind":"newKind"}})", "d: unknown kind newKind", "an unknown kind"},
      {R"({"t":"notice","d":{"kind":"session","notice":{"kind":"lapCompleted","sessionId":"s"}}})",
       "d.notice.lap: missing", "a nested union member"},
      {R"({"t":"tracks","d":[{"id":"t"}]})", "d[0].name: missing", "an item of a list"},
      {R"({"t":"meta","d":{"vehicle.carName":1}})", "d.vehicle.carName: not a text", "a text map"},
      {R"({"t":"frame","d":{"seq":1,"t":0,"cap":1,"source":1,"v":[1,"x"]}})",
       "d.v[1]: not a number", "a frame value"},
      {R"({"t":"nope","d":{}})", "unknown event nope", "an unknown event"},
      {R"({"d":{}})", "not an event", "no kind"},
  };
  // The whole message is compared, so rewording one in the checker means changing it here too.
  for (const auto& c : cases) EXPECT_EQ(mismatch_of(c.text), c.mismatch) << c.why;
}

}  // namespace
}  // namespace varnell_core::engine::events
