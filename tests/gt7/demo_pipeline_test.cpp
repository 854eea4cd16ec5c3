// The GT7 demo source through the live path: encipher, decipher, decode, fill, derive.
#include <gtest/gtest.h>

#include <cmath>

#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::gt7 {
namespace {

using gt7::protocol::raw::PacketType;
using normalized::channel_index;

// Holds the demo state, the pipeline and the frame together, so packet ids, lap progress and
// derived memory carry on from one next() to the following one. Each test builds its own run and
// therefore starts again at packet id 1.
struct DemoRun {
  explicit DemoRun(PacketType layout) : demo(demo::build_demo_track(layout)) {}

  // One demo datagram through the pipeline; false when it was not processed.
  bool next() {
    const std::vector<std::uint8_t> datagram = demo::next_demo_packet(demo);
    // Stored before the datagram is received, so the size is known even when next() returns false.
    last_size = datagram.size();
    auto received = pipeline.receive(datagram);
    if (!received || !received->exact_size) return false;
    return pipeline.process(frame, settings).outcome == pipeline::StepOutcome::Processed;
  }

  demo::DemoState demo;
  pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  model::EngineSettings settings;
  std::size_t last_size = 0;
};

TEST(DemoThroughPipeline, FirstFrame) {
  DemoRun run(PacketType::C);
  ASSERT_TRUE(run.next());
  const auto& v = run.frame.v;
  EXPECT_EQ(run.frame.cap, 4);
  // The first packet has no predecessor to measure from, so the clock advances by one nominal
  // step: 1/60 s, about 16.67 in the frame's milliseconds.
  EXPECT_DOUBLE_EQ(run.frame.t, 1000.0 / 60);
  EXPECT_EQ(v[channel_index("session.packetId")], 1);
  EXPECT_EQ(v[channel_index("timing.lapCount")], 1);
  EXPECT_TRUE(std::isnan(v[channel_index("timing.bestLap")]));
  EXPECT_TRUE(std::isnan(v[channel_index("timing.lastLap")]));
  EXPECT_GT(v[channel_index("fuel.percent")], 99.99);
  EXPECT_EQ(v[channel_index("vehicle.powertrainHint")], 1);
  EXPECT_TRUE(std::isnan(v[channel_index("motion.gLongitudinal")]));  // no previous speed
  EXPECT_FALSE(std::isnan(v[channel_index("motion.gLateral")]));
  // One driving sample so far: exactly one of the shares is 100 (or none when the pedals are
  // between the bands).
  const double shares = v[channel_index("inputs.fullThrottlePctRolling")] +
                        v[channel_index("inputs.brakingPctRolling")] +
                        v[channel_index("inputs.coastingPctRolling")];
  EXPECT_TRUE(shares == 0 || shares == 100) << shares;
}

TEST(DemoThroughPipeline, LayoutAFramesLackEveryLaterBlock) {
  DemoRun run(PacketType::A);
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(run.next());
    ASSERT_EQ(run.last_size, 296u);
    ASSERT_EQ(run.frame.cap, 1);
    for (std::size_t c = 88; c <= 107; ++c) ASSERT_TRUE(std::isnan(run.frame.v[c])) << c;
    ASSERT_TRUE(std::isnan(run.frame.v[channel_index("alerts.offTrackSurface")]));
  }
}

TEST(DemoThroughPipeline, LayoutCFramesCarryEveryBlockOverALap) {
  DemoRun run(PacketType::C);
  int processed = 0;
  // 4000 packets at 60 per second are about 66.7 s of driving. The lap count of 2 checked after
  // the loop needs the first lap to end within that time and the second not to.
  while (processed < 4000) {
    ASSERT_TRUE(run.next());
    ++processed;
    for (std::size_t c = 88; c <= 107; ++c) ASSERT_FALSE(std::isnan(run.frame.v[c])) << c;
    for (std::size_t w = 0; w < 4; ++w) {
      // The four wheel channels lie next to each other from surface.fl on, so w is a plain offset.
      // The demo puts out tarmac, kerb and grass, which the fill maps to 1, 2 and 4.
      const double surface = run.frame.v[channel_index("surface.fl") + w];
      ASSERT_TRUE(surface == 1 || surface == 2 || surface == 4) << surface;
    }
    ASSERT_FALSE(std::isnan(run.frame.v[channel_index("tyres.slipAvg")]));
    ASSERT_GE(run.frame.v[channel_index("vehicle.speed")], 8 - 1e-6);
  }
  EXPECT_EQ(run.frame.v[channel_index("timing.lapCount")], 2);
  EXPECT_FALSE(std::isnan(run.frame.v[channel_index("timing.lastLap")]));
}

}  // namespace
}  // namespace varnell_core::gt7
