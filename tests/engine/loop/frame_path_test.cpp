/*
 * Feeds GT7 packets, game frames and replay samples into the engine and checks how far engine time
 * moves, which events go out and what the engine remembers. The inputs go through FrameRig, apart
 * from the replay samples, which are handed to replay_sample with the rig's state. The
 * table-driven tests build a new rig for each case, because time steps, meta and standings depend
 * on the frames that came before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frame_rig.h"
#include "normalized/channel_ids.h"
#include "recorder/frame/recorded_frame.h"

namespace varnell_core::engine::loop {
namespace {

using namespace std::chrono_literals;
using model::GameId;
using model::StatusSource;
using normalized::channel_index;

// Time of one packet at 60 a second, about 16.67 ms. It is also the step taken when the real gap
// can't be used, as after a discontinuity.
constexpr double kPacketMs = 1000.0 / 60;

TEST(Gt7FramePath, PacketIdStepsDecideTheTimeStepAndTheDerivedReset) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> ids;
    std::vector<double> advances;  // engine ms after each packet, from the first
    bool reset_at_last;            // the derived memory started over on the last packet
  };
  // Steps of up to 30 ids count as that many packets: 100 to 130 adds 30 times 16.67, or 500 ms.
  // From 100 to 131 adds a single packet time and starts the derived memory over. Going back from
  // 101 to 99 is a late packet and adds nothing, but going from 5000 to 3 is a restart and is
  // accepted.
  const Case cases[] = {
      {"a repeat and a late packet are dropped", {100, 101, 101, 99}, {0, kPacketMs, 0, 0}, false},
      {"a step of 31 is a discontinuity", {100, 131}, {0, kPacketMs}, true},
      {"a step of 30 is 30 packets", {100, 130}, {0, 30 * kPacketMs}, false},
      {"a counter restart", {5000, 3}, {0, kPacketMs}, true},
  };
  for (const Case& c : cases) {
    FrameRig rig;
    double before = 0;
    double first_press = 0;
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      Gt7Packet packet = gt7_packet(c.ids[i]);
      packet.throttle = 255;  // held: the derived memory knows since when
      ASSERT_TRUE(rig.gt7(packet)) << c.what;
      // The first packet has nothing before it to measure from. It sets the base for time and
      // throttle, and its entry in advances isn't compared.
      if (i == 0) {
        before = rig.t();
        first_press = rig.s().gt7.derived_state().throttle_start;
        continue;
      }
      EXPECT_NEAR(rig.t() - before, c.advances[i], 1e-9) << c.what << " packet " << i;
      before = rig.t();
    }
    // The throttle is held throughout, so its start time can change only if the memory was cleared
    // and saw the press as new.
    const bool reset = rig.s().gt7.derived_state().throttle_start != first_press;
    EXPECT_EQ(reset, c.reset_at_last) << c.what;
  }
}

TEST(Gt7FramePath, LayoutChangesAreAnnouncedWhilePublishing) {
  FrameRig rig;
  rig.gt7(gt7_packet(1, PacketType::A));
  rig.gt7(gt7_packet(2, PacketType::A));
  rig.gt7(gt7_packet(3, PacketType::C));
  EXPECT_EQ(
      rig.notices_of("packetDetected"),
      (std::vector<std::string>{R"({"t":"notice","d":{"kind":"packetDetected","packet":"A"}})",
                                R"({"t":"notice","d":{"kind":"packetDetected","packet":"C"}})"}));
  // Three packets, three frames: the frame of the start's snapshot isn't in this count.
  EXPECT_EQ(rig.count(EventKind::Frame), 3u);
}

TEST(Gt7FramePath, WithPublishingOffOnlyTheNoticesGoOut) {
  FrameRig rig(StatusSource::Replay);
  rig.gt7(gt7_packet(1, PacketType::B, 210), false);  // a car: the session starts anew
  rig.gt7(gt7_packet(2, PacketType::C, 210), false);
  // This loop would also accept an empty record. The session notice counted below shows that
  // something did go out.
  for (EventKind kind : rig.kinds()) EXPECT_EQ(kind, EventKind::Notice);
  // The layout went from B to C, which would be announced if publishing were on.
  EXPECT_TRUE(rig.notices_of("packetDetected").empty());
  EXPECT_EQ(rig.notices_of("session").size(), 1u) << "the session's own notices still go";
}

TEST(Gt7FramePath, TheMetaNamesTheCarOnlyForAKnownCode) {
  struct Case {
    std::int32_t code;
    std::optional<std::string> name;
  };
  // Code 0 gives no name, a code missing from the car list gives a placeholder with its number,
  // and a listed one gives the car's name.
  const Case cases[] = {
      {0, std::nullopt},
      {1234, "Unknown Car \u2014 ID 1234"},
      {210, "R34 GT-R V-spec II Nur '02"},
  };
  for (const Case& c : cases) {
    FrameRig rig;
    rig.gt7(gt7_packet(1, PacketType::A, c.code));
    rig.gt7(gt7_packet(2, PacketType::A, c.code));
    // With code 0 the meta stays as the start's snapshot sent it, so no event follows. For the
    // others the first packet changes it and the second, with the same car, does not.
    EXPECT_EQ(rig.count(EventKind::Meta), c.code == 0 ? 0u : 1u)
        << c.code << ": sent when it changed, once";
    // Read from the engine's state because code 0 leaves no event to look at.
    const events::MetaChannels& meta = *rig.s().published.last_meta;
    EXPECT_EQ(meta.contains("vehicle.carName"), c.name.has_value()) << c.code;
    if (c.name) {
      EXPECT_EQ(meta.at("vehicle.carName"), *c.name) << c.code;
    }
    EXPECT_EQ(meta.at("session.trackName"), "Unknown Track");
  }
}

TEST(Gt7FramePath, AGt7CarShowsItsMakerAndCategory) {
  FrameRig rig;
  Gt7Packet packet = gt7_packet(1, PacketType::C, 210);
  // Four bytes closed by a zero, which must not show up in the text.
  packet.c->category = {'G', 'R', '3', 0};
  rig.gt7(packet);
  const auto meta = rig.last(EventKind::Meta);
  EXPECT_EQ(meta.at("vehicle.manufacturer"), "Nissan");
  EXPECT_EQ(meta.at("vehicle.category"), "GR3");
}

TEST(SessionEvents, AtMostOnePer150Ms) {
  struct Case {
    std::chrono::milliseconds step;
    int frames;
    std::size_t events;
  };
  // The snapshot at the start sent the last one at 0 ms.
  const Case cases[] = {{50ms, 20, 5}, {16ms, 60, 6}, {150ms, 4, 2}, {151ms, 4, 4}};
  // The gap must be longer than 150 ms. With 50 ms steps, 150 is too early and 200 sends, so 20
  // frames send at 200, 400, 600, 800 and 1000. With 16 ms steps the tenth frame, at 160, is the
  // first to send, which makes 6 in 960 ms. Steps of exactly 150 send on every second frame, steps
  // of 151 on each.
  for (const Case& c : cases) {
    FrameRig rig;
    for (int i = 1; i <= c.frames; ++i) {
      rig.net.clock.advance(c.step);
      ++rig.s().session.change_counter;  // the session changes on every frame
      rig.gt7(gt7_packet(i));
    }
    EXPECT_EQ(rig.count(EventKind::Session), c.events) << c.step.count() << " ms";
  }
}

TEST(SessionEvents, NoneWhenTheSessionDidNotChange) {
  FrameRig rig;
  // One second is well past the interval, so the equal counters set next are the sole reason why
  // nothing is sent.
  rig.net.clock.advance(1s);
  rig.s().published.session_counter_sent = rig.s().session.change_counter;
  publish_session_event_when_due(rig.s().published, rig.s().session, *rig.s().host,
                                 *rig.s().env.clock);
  EXPECT_EQ(rig.count(EventKind::Session), 0u);
}

TEST(GameFramePath, TheTimeStepFollowsTheFrameTimes) {
  struct Case {
    const char* what;
    std::optional<double> game_clock_step;  // both frames carry a game clock this far apart
    double frame_step;                      // ms between the frames' times
    double advance;                         // engine ms the second frame adds
  };
  // Gaps from 0 to 500 ms are taken as they are, except that 0 becomes 1 ms so that time still
  // moves on. Beyond 500 or backwards, one packet time is added instead. In the last case the game
  // clock goes from 1000 to 1030, so 30 ms are added although the frames are 70 ms apart.
  const Case cases[] = {
      {"0 ms apart", std::nullopt, 0, 1},
      {"20 ms apart", std::nullopt, 20, 20},
      {"500 ms apart", std::nullopt, 500, 500},
      {"501 ms apart: a discontinuity", std::nullopt, 501, kPacketMs},
      {"backwards", std::nullopt, -5, kPacketMs},
      {"the game's clock wins", 30.0, 70, 30},
  };
  for (const Case& c : cases) {
    FrameRig rig(StatusSource::Live, GameId::Ac);
    games::GameFrame frame = game_frame();
    if (c.game_clock_step) frame.game_time_ms = 1000;
    rig.game(frame, 100);
    // The second frame's step is measured from this point, hence the packet time subtracted below.
    EXPECT_NEAR(rig.t(), kPacketMs, 1e-9) << c.what << ": the first frame is a discontinuity";
    if (c.game_clock_step) frame.game_time_ms = 1000 + *c.game_clock_step;
    rig.game(frame, 100 + c.frame_step);
    EXPECT_NEAR(rig.t() - kPacketMs, c.advance, 1e-9) << c.what;
  }
}

// Mended: a game without timing ages counts as running, so its race observation, automatic
// recording and "update.session" start; an infinite age does not.
TEST(GameFramePath, RunningNeedsOnlyAFreshOrAbsentTimingAge) {
  struct Case {
    std::optional<double> age;
    bool running;
  };
  // The limit of 500 ms is still fresh. A negative age is not, and neither is NaN, for which every
  // ordered comparison is false.
  const Case cases[] = {{std::nullopt, true}, {0.0, true},
                        {500.0, true},        {500.5, false},
                        {-1.0, false},        {std::numeric_limits<double>::infinity(), false},
                        {std::nan(""), false}};
  for (const Case& c : cases) {
    FrameRig rig(StatusSource::Live, GameId::Acc);
    games::GameFrame frame = game_frame();
    frame.input.timing_age_ms = c.age;
    rig.game(frame, 0);
    // In a failure message -999 stands for an absent age.
    EXPECT_EQ(rig.s().running, c.running) << (c.age ? *c.age : -999);
    // No recording or replay is under way here, so a running session is what makes the engine
    // busy.
    EXPECT_EQ(
        busy_reason(rig.s().slot, rig.s().recording, rig.s().stored, rig.s().running).has_value(),
        c.running);
  }
}

TEST(GameFramePath, ANewCarOrSessionKeyDropsTheTextChannelsAndStandings) {
  struct Case {
    const char* what;
    std::int32_t second_car;
    std::optional<std::string> second_key;
    bool kept;
  };
  const Case cases[] = {{"same car, same key", 7, "K", true},
                        {"another car", 8, "K", false},
                        {"another key", 7, "L", false}};
  for (const Case& c : cases) {
    FrameRig rig(StatusSource::Demo, GameId::Acc);
    games::GameFrame first = game_frame(7);
    first.input.session_key = "K";
    first.meta = {{"vehicle.carName", "Ferrari 296 GT3"}};
    first.standings = std::vector<model::CarStanding>{model::CarStanding{}};
    rig.game(first, 0);
    // This frame brings no texts or standings of its own. What the memory holds afterwards is left
    // from the first frame, or nothing if the car or key change cleared it.
    games::GameFrame second = game_frame(c.second_car);
    second.input.session_key = c.second_key;
    rig.game(second, 16);
    EXPECT_EQ(rig.s().memory.text_channels.empty(), !c.kept) << c.what;
    EXPECT_EQ(rig.s().memory.standings.empty(), !c.kept) << c.what;
  }
}

TEST(GameFramePath, TheMetaMapsTheTextChannelsWithMakerClassAndTrack) {
  FrameRig rig(StatusSource::Demo, GameId::Ac);
  games::GameFrame frame = game_frame();
  // The class is padded with spaces to show that the category comes out trimmed. No maker is given
  // here, yet the meta names one.
  frame.meta = {{"vehicle.carId", "ks_mazda_mx5_cup"},
                {"vehicle.carName", "Mazda MX-5 Cup"},
                {"vehicle.class", " Cup "},
                {"session.trackId", "magione"},
                {"session.trackName", "Magione"}};
  rig.game(frame, 0);
  const auto meta = rig.last(EventKind::Meta);
  EXPECT_EQ(meta.at("vehicle.carId"), "ks_mazda_mx5_cup");
  EXPECT_EQ(meta.at("session.trackId"), "magione");
  EXPECT_EQ(meta.at("session.trackName"), "Magione");
  EXPECT_EQ(meta.at("vehicle.manufacturer"), "Mazda");
  EXPECT_EQ(meta.at("vehicle.category"), "Cup");
  EXPECT_EQ(rig.s().session.session_key, "#0") << "the identity's key reached the session";
  // The same frame again changes no text, so the meta isn't sent a second time.
  rig.game(frame, 16);
  EXPECT_EQ(rig.count(EventKind::Meta), 1u);
}

TEST(GameFramePath, TheFrameShowsTheGamesValuesOverTheDerivedOnes) {
  FrameRig rig(StatusSource::Demo, GameId::Acc);
  games::GameFrame frame = game_frame();
  frame.values[channel_index("fuel.level")] = 20;
  frame.values[channel_index("fuel.capacity")] = 80;
  rig.game(frame, 0);
  // The first frame has no percentage, so it is derived: 20 of 80 is 25. Once the game sends its
  // own value, 42, that one wins although level and capacity would still give 25.
  EXPECT_EQ(rig.s().frame.v[channel_index("fuel.percent")], 25);
  frame.values[channel_index("fuel.percent")] = 42;
  rig.game(frame, 16);
  EXPECT_EQ(rig.last(EventKind::Frame).at("v").at(channel_index("fuel.percent")), 42);
  EXPECT_EQ(rig.s().frame.cap, 4);
}

TEST(ReplaySample, ASampleThatDoesNotDecodeIsSkipped) {
  // One valid payload of each sort. The failing cases reuse the packet with a wrong kind or cut to
  // 10 bytes, so nothing but that change can make them fail.
  const auto packet = gt7::protocol::raw::encode_demo_packet(gt7_packet(1, PacketType::C, 210));
  const auto encoded = recorder::frame::encode_recorded_frame(game_frame());
  ASSERT_TRUE(encoded);
  const std::vector<std::uint8_t> frame_bytes(encoded->begin(), encoded->end());
  struct Case {
    const char* what;
    GameId game;
    std::uint8_t kind;
    std::vector<std::uint8_t> payload;
    std::size_t frames;
  };
  // For GT7 the kind selects the packet layout, with 3 for C. The recorded game frames of the
  // other game carry kind 0.
  const Case cases[] = {
      {"a layout-C packet", GameId::Gt7, 3, packet, 1},
      {"a kind beyond the layouts", GameId::Gt7, 4, packet, 0},
      {"a cut packet", GameId::Gt7, 3, {packet.begin(), packet.begin() + 10}, 0},
      {"a recorded game frame", GameId::Acc, 0, frame_bytes, 1},
      {"bytes that are no frame", GameId::Acc, 0, {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    FrameRig rig(StatusSource::Replay, c.game);
    replay_sample(rig.s(), {16, c.kind, c.payload}, true);
    EXPECT_EQ(rig.count(EventKind::Frame), c.frames) << c.what;
    // A skipped sample must leave engine time at 0 too, not just send no frame.
    EXPECT_EQ(rig.t() > 0, c.frames > 0) << c.what;
  }
}

}  // namespace
}  // namespace varnell_core::engine::loop
