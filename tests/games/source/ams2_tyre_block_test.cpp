// Automobilista 2's local tyre block as the UDP source reads it beside the datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "games/ams2/ams2_tread.h"
#include "games/ams2/demo/ams2_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "games/source/game_source.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/udp/fake_network.h"
#include "log/log.h"
#include "memory_maps.h"
#include "support/game_frame_values.h"
#include "support/manual_clock.h"

namespace varnell_core::games::source {
namespace {

using namespace std::chrono_literals;
using gt7::protocol::raw::store_le;

// net is built from clock and sockets from net, so these members have to stay in this order. A
// source from open() works through pointers into the rig, which therefore has to outlive it.
struct Ams2TyreRig {
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net{clock};
  varnell_test::FakeSockets sockets{net};
  varnell_test::MemoryMaps maps;
  // Filled from the start so that viewed() finds a telemetry datagram even before the first send.
  std::vector<std::vector<std::uint8_t>> datagrams =
      ams2::demo::encode_demo_ams2_packets(demo_car::demo_step_at(30));
  std::uint32_t step = 30;

  UdpGameSource open() {
    SourceEnvironment env;
    env.clock = &clock;
    env.sockets = &sockets;
    env.open_map = maps.opener();
    auto source = open_game_source(model::GameId::Ams2, std::nullopt, std::nullopt, env);
    EXPECT_TRUE(source.ok());
    return std::move(std::get<UdpGameSource>(*source));
  }
  // The block of the game on track, viewing the telemetry's participant.
  void put_block(std::uint32_t sequence) {
    // All zero at the smallest size, with just the fields below filled in.
    std::vector<std::uint8_t> b(ams2::kPcars2BlockMinSize, 0);
    store_le<std::uint32_t>(b.data(), 12);
    store_le<std::uint32_t>(b.data() + 8, 2);
    store_le<std::int32_t>(b.data() + 20, viewed());
    // Four floats in a row, one per wheel, in kelvin: 373.15 K is the 100.0 degrees Celsius
    // expected later.
    for (std::size_t w = 0; w < 4; ++w) store_le<float>(b.data() + 7200 + 4 * w, 373.15F);
    // An even number marks a finished block and an odd one a block being written, hence 40 and 41
    // in the tests.
    store_le<std::uint32_t>(b.data() + 7320, sequence);
    maps.put("$pcars2$", b);
  }
  // The viewed participant of the telemetry datagram (packet type 0).
  std::int32_t viewed() const {
    // The byte is signed, so 0xff reads as -1, the same value as when no telemetry datagram is
    // found.
    for (const auto& d : datagrams)
      if (d[10] == 0) return static_cast<std::int8_t>(d[12]);
    return -1;
  }
  // The datagrams of the next demo step (the parser drops repeated packet numbers).
  std::vector<GameFrame> send_and_poll(UdpGameSource& source) {
    // The step goes up first: the first send carries step 31, and step 30 is never sent.
    datagrams = ams2::demo::encode_demo_ams2_packets(demo_car::demo_step_at(++step));
    for (const auto& d : datagrams)
      net.inbox.push_back(varnell_test::datagram_from(platform::IpAddress::v4(127, 0, 0, 1), d, 1));
    return poll_udp_source(source);
  }
};

TEST(Ams2TyreBlock, OpensForALocalSenderLogsOnceAndClosesWhenStale) {
  Ams2TyreRig rig;
  std::vector<std::string> lines;
  const auto previous = log::set_sink([&](const log::Record& r) { lines.push_back(r.message); });
  // This source runs without a block and gives the datagrams' own tyre temperature, the value to
  // fall back to once the block is stale.
  auto plain_source = rig.open();
  const auto plain = rig.send_and_poll(plain_source);  // no block yet
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(plain_source.tyre_map);

  rig.put_block(40);
  // A second source, because the clock has not moved and the first would still be waiting out its
  // second before trying the map again.
  auto source = rig.open();
  const auto with_block = rig.send_and_poll(source);
  ASSERT_FALSE(with_block.empty());
  EXPECT_TRUE(source.tyre_map);
  EXPECT_NEAR(varnell_test::value(with_block.back(), "tyres.fl.temperature"), 100.0, 1e-4);
  EXPECT_EQ(*varnell_test::meta(with_block.back(), "tyres.temperatureSource"), "ams2SharedTread");
  rig.clock.advance(500ms);
  rig.send_and_poll(source);
  EXPECT_TRUE(source.tyre_map) << "500 ms unchanged: still fresh";
  // Now 501 ms since sequence 40 was first read, one more than the limit.
  rig.clock.advance(1ms);
  const auto stale = rig.send_and_poll(source);
  EXPECT_FALSE(source.tyre_map) << "the game stopped updating the block";
  // The two frames come from demo steps 34 and 31, so this also relies on the demo temperature
  // being the same at both.
  EXPECT_EQ(varnell_test::value(stale.back(), "tyres.fl.temperature"),
            varnell_test::value(plain.back(), "tyres.fl.temperature"));
  log::set_sink(previous);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "AMS2 tyre temperatures: local shared-memory tread reading"),
            1);
}

TEST(Ams2TyreBlock, AnOddSequenceIsSkippedAndTheMapIsRetriedOnceASecond) {
  Ams2TyreRig rig;
  auto source = rig.open();
  rig.send_and_poll(source);
  // Failed attempts count too, so this is already above zero although no block exists yet.
  const int opens = rig.maps.opens();
  EXPECT_GE(opens, 1);
  rig.put_block(41);  // being written
  rig.clock.advance(999ms);
  rig.send_and_poll(source);
  EXPECT_EQ(rig.maps.opens(), opens) << "not before a second";
  rig.clock.advance(1ms);
  rig.send_and_poll(source);
  EXPECT_EQ(rig.maps.opens(), opens + 1);
  EXPECT_TRUE(source.tyre_map);
  // The map stays open with an unfinished block; just its content is left aside until a later
  // poll.
  EXPECT_FALSE(source.tyre_sequence) << "an odd sequence is not taken";
}

}  // namespace
}  // namespace varnell_core::games::source
