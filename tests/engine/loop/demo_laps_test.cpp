// The demos driven lap by lap through the whole engine on a manual clock: what the windows
// receive of the live session while a lap is driven (session events, notices, the frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "gt7/udp/gt7_test_support.h"
#include "normalized/channel_ids.h"
#include "session/live/snapshot.h"
#include "support/manual_engine_clock.h"

namespace varnell_core::engine::loop {
namespace {

using session::records::LapCompleted;
using session::records::SessionNotice;
using session::records::SessionSnapshot;
using session::records::SessionStarted;
using session::records::TrackLearned;

// Keeps what a window would read: every session event with the frame time it went out at,
// the session notices in order, and the newest frame's values. No JSON, so two demo laps
// (12,000 frames) stay cheap.
class DemoHost final : public host::EngineHost {
 public:
  struct SessionEvent {
    double t = 0;  // ms, of the frame published just before it
    SessionSnapshot snapshot;
  };

  void frame(const normalized::Frame& frame) override {
    last_t = frame.t;
    values = frame.v;
  }
  void session(const SessionSnapshot& snapshot) override { sessions.push_back({last_t, snapshot}); }
  void notice(const events::Notice& notice) override {
    if (const auto* n = std::get_if<events::Notice::Session>(&notice.body))
      notices.push_back(n->notice);
  }
  void meta(const events::MetaChannels&) override {}
  void status(const model::EngineStatus&) override {}
  void tracks(const std::vector<events::TrackListEntry>&) override {}
  void standings(const std::vector<model::CarStanding>&) override {}
  void engineer(const model::EngineerCall&) override {}

  std::size_t laps() const {
    std::size_t n = 0;
    for (const auto& notice : notices) n += std::holds_alternative<LapCompleted>(notice);
    return n;
  }

  double last_t = 0;
  normalized::Values values = normalized::absent_values();
  std::vector<SessionEvent> sessions;
  std::vector<SessionNotice> notices;
};

// One demo on an engine of its own, run pass by pass until `laps` laps have completed.
struct DemoRun {
  varnell_test::Gt7Rig net;
  varnell_test::ManualEngineClock clock{net.clock};
  std::shared_ptr<DemoHost> host = std::make_shared<DemoHost>();
  std::pair<CommandSender, CommandReceiver> channel = util::make_channel<Command>();
  std::optional<EngineState> state;

  DemoRun(model::GameId game, std::size_t laps) {
    EngineEnvironment env;
    env.clock = &clock;
    env.sockets = &net.sockets;
    env.adapters = &net.adapters;
    env.open_map = [](std::string_view) { return nullptr; };
    auto started = start_engine({}, host, std::move(env));
    if (!started) throw std::runtime_error(started.error());
    state.emplace(std::move(started).value());
    handle_command(*state, Command{command::StartDemo{std::nullopt, game}});
    // Two laps are about 6,100 frames; the bound only keeps a broken demo from spinning.
    for (int pass = 0; pass < 40'000 && host->laps() < laps; ++pass)
      run_engine_pass(*state, channel.second);
    if (host->laps() < laps) throw std::runtime_error("the demo did not complete its laps");
  }
};

const char* game_text(model::GameId game) {
  static constexpr const char* kNames[] = {"gt7", "f1",    "forza", "fh",  "ac",
                                           "acc", "acevo", "ams2",  "lmu", "iracing"};
  return kNames[static_cast<std::size_t>(game)];
}

bool finite_channel(const DemoHost& host, std::string_view id) {
  const auto index = normalized::find_channel(id);
  if (!index) throw std::invalid_argument(std::string(id));
  return std::isfinite(host.values[*index]);
}

// Regression: a sector crossing did not move the session's change counter, so the session
// event showed the sector being driven and its time only when the lap ended.
TEST(DemoLaps, SectorCrossingsGoOutWhileTheLapIsDriven) {
  DemoRun run(model::GameId::Gt7, 2);
  const DemoHost& host = *run.host;
  std::vector<std::vector<std::optional<double>>> lap_sectors;
  for (const auto& notice : host.notices)
    if (const auto* lap = std::get_if<LapCompleted>(&notice))
      lap_sectors.push_back(lap->lap.sectorTimes);
  ASSERT_EQ(lap_sectors.size(), 2u);
  ASSERT_EQ(lap_sectors[1].size(), 3u);
  for (const auto& time : lap_sectors[1]) ASSERT_TRUE(time) << "lap 2 crossed every sector";

  struct Case {
    std::size_t laps_done;  // the events while this many laps were completed
    std::vector<std::size_t> indexes;
    const char* why;
  };
  const Case cases[] = {
      {0, {0}, "lap 1 learns the track: no progress, so no sector is crossed"},
      {1, {0, 1, 2}, "lap 2 runs on the learned track: each crossing goes out as it happens"},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> indexes;
    std::optional<double> previous_t;
    for (const auto& event : host.sessions) {
      const auto& s = event.snapshot;
      if (s.laps.size() != c.laps_done) continue;
      const std::size_t index = s.sectors.currentIndex;
      if (indexes.empty() || indexes.back() != index) indexes.push_back(index);
      if (previous_t) {
        EXPECT_GE(event.t - *previous_t, 150) << c.why << ": at " << event.t;
      }
      previous_t = event.t;
      // The last times are those of the sectors crossed so far in this lap.
      for (std::size_t k = 0; k < s.sectors.last.size(); ++k) {
        if (c.laps_done == 0 || k >= index) {
          EXPECT_FALSE(s.sectors.last[k]) << c.why << ": sector " << k << " at " << event.t;
        } else {
          EXPECT_EQ(s.sectors.last[k], lap_sectors[1][k]) << c.why << ": sector " << k;
          EXPECT_EQ(s.sectors.best[k], lap_sectors[1][k]) << c.why << ": sector " << k;
        }
      }
    }
    EXPECT_EQ(indexes, c.indexes) << c.why;
  }
  // The event after lap 2 shows the last sector's time too.
  const auto& after = host.sessions.back().snapshot;
  ASSERT_EQ(after.laps.size(), 2u);
  EXPECT_EQ(after.sectors.currentIndex, 0u);
  EXPECT_EQ(after.sectors.last, lap_sectors[1]);
}

// Two laps of each demo: one session, the track learned from the first clean lap (so the
// map shows it from lap 2 on), and the fuel channels the game gives filled while those it
// cannot make stay absent.
TEST(DemoLaps, EveryDemoHasOneSessionItsLearnedTrackAndItsFuel) {
  using model::GameId;
  const std::vector<std::string_view> all = {"fuel.level", "fuel.capacity", "fuel.usedLastLap",
                                             "fuel.avg3", "fuel.lapsRemaining"};
  const std::vector<std::string_view> no_capacity = {"fuel.level", "fuel.usedLastLap", "fuel.avg3",
                                                     "fuel.lapsRemaining"};
  struct Case {
    GameId game;
    std::size_t started;  // sessionStarted notices, all of the one session
    std::vector<std::string_view> finite;
    const char* why;
  };
  const Case cases[] = {
      {GameId::Gt7, 1, all, "level and capacity in litres"},
      {GameId::F1, 2, all,
       "the car comes with the participants, a frame after the session began: it is named then"},
      {GameId::Forza, 1, no_capacity,
       "fuel as the percent of the tank, the unit of its figures; no capacity"},
      {GameId::Fh, 1, no_capacity, "as Forza"},
      {GameId::Ac, 1, {}, "AC's datagrams carry no fuel: no figure is made"},
      {GameId::Acc, 1, all, "level and capacity in litres"},
      {GameId::AcEvo, 1, all, "level and capacity in litres"},
      {GameId::Ams2, 1, all, "a tank fraction times the capacity"},
      {GameId::Lmu, 1, all, "level and capacity in litres"},
      {GameId::IRacing, 1, all,
       "the session key and the car on one frame: one notice, with the car"},
  };
  for (const Case& c : cases) {
    DemoRun run(c.game, 2);
    const DemoHost& host = *run.host;
    const std::string game = game_text(c.game);

    std::set<std::string> sessions;
    std::size_t started = 0;
    std::vector<std::string> order;
    for (const auto& notice : host.notices) {
      if (const auto* s = std::get_if<SessionStarted>(&notice)) {
        ++started;
        sessions.insert(s->sessionId);
        order.emplace_back("started");
      } else if (const auto* lap = std::get_if<LapCompleted>(&notice)) {
        sessions.insert(lap->sessionId);
        EXPECT_TRUE(lap->lap.valid) << game << ": lap " << lap->lap.number;
        order.emplace_back("lap");
      } else if (std::holds_alternative<TrackLearned>(notice)) {
        order.emplace_back("learned");
      }
    }
    EXPECT_EQ(sessions.size(), 1u) << game;
    EXPECT_EQ(started, c.started) << game << ": sessionStarted notices (" << c.why << ")";
    std::erase(order, "started");
    EXPECT_EQ(order, (std::vector<std::string>{"lap", "learned", "lap"}))
        << game << ": the track is learned from lap 1";

    // The first session event after lap 1 already carries the learned line the map draws.
    const auto after_lap_1 =
        std::find_if(host.sessions.begin(), host.sessions.end(),
                     [](const DemoHost::SessionEvent& e) { return e.snapshot.laps.size() == 1; });
    ASSERT_NE(after_lap_1, host.sessions.end()) << game;
    EXPECT_FALSE(after_lap_1->snapshot.track.learning) << game;
    EXPECT_GE(after_lap_1->snapshot.track.points.size(), 2u) << game;

    for (std::string_view id : all) {
      const bool expected = std::find(c.finite.begin(), c.finite.end(), id) != c.finite.end();
      EXPECT_EQ(finite_channel(host, id), expected) << game << ": " << id << " (" << c.why << ")";
    }
  }
}

}  // namespace
}  // namespace varnell_core::engine::loop
