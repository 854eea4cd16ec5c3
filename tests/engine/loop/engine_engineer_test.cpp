/*
 * Publishes frames with hand-set channel values and checks which engineer events reach the
 * recording host. The engineer is switched on by a settings command, and the times passed to
 * publish_at stand in for engine time. Where event lines are compared, the host is cleared first,
 * so what the start or the command sent doesn't count.
 */
#include <gtest/gtest.h>

#include "engine_rig.h"
#include "normalized/channel_ids.h"

namespace varnell_core::engine::loop {
namespace {

namespace cmd = command;
using normalized::channel_index;

// Publishes one frame with the values set at `t_ms`.
void publish_at(Rig& rig, double t_ms) {
  rig.s().frame.t = t_ms;
  publish_frame(rig.s());
}

// Copies the start's settings so that the command changes nothing but the engineer's flag.
void enable(Rig& rig) {
  model::EngineSettings next = rig.s().start.settings;
  next.engineerEnabled = true;
  rig.apply(cmd::SetSettings{next});
}

TEST(EngineEngineer, RuleCallsOnlyWhileEnabled) {
  Rig rig;
  rig.s().frame.v[channel_index("vehicle.speed")] = 60;
  rig.host->clear();
  publish_at(rig, 0);
  EXPECT_TRUE(rig.lines(EventKind::Engineer).empty());
  // The disabled frame left the rules unarmed, so the same speed still raises its call at 20 ms.
  EXPECT_FALSE(rig.s().voice.engineer.armed);
  enable(rig);
  publish_at(rig, 20);
  EXPECT_EQ(
      rig.lines(EventKind::Engineer),
      std::vector<std::string>{R"({"t":"engineer","d":{"id":"geral_03","tier":"important"}})"});
}

TEST(EngineEngineer, QuietMaxLetsOnlyCriticalCallsOut) {
  Rig rig;
  enable(rig);
  rig.s().voice.max.quiet = true;
  auto& v = rig.s().frame.v;
  v[channel_index("vehicle.speed")] = 60;
  v[channel_index("flags.inPitLane")] = 0;
  rig.host->clear();
  publish_at(rig, 0);  // geral_03, important: held back
  v[channel_index("flags.inPitLane")] = 1;
  v[channel_index("flags.pitLimiter")] = 0;
  // Sixty frames, 100 ms apart, bring one critical line: the call isn't repeated while its
  // condition lasts.
  for (double t = 100; t <= 6'000; t += 100) publish_at(rig, t);
  EXPECT_EQ(rig.lines(EventKind::Engineer),
            std::vector<std::string>{R"({"t":"engineer","d":{"id":"box_03","tier":"critical"}})"});
}

TEST(EngineEngineer, NewSessionResetsTheEngineerKeepingItsLevel) {
  Rig rig;
  model::EngineSettings next = rig.s().start.settings;
  next.engineerEnabled = true;
  next.engineerLevel = model::EngineerLevel::Essential;
  rig.apply(cmd::SetSettings{next});
  rig.s().frame.v[channel_index("vehicle.speed")] = 60;
  publish_at(rig, 0);
  // Without this check the false after StartDemo could just mean the engineer had never been
  // armed.
  ASSERT_TRUE(rig.s().voice.engineer.armed);
  rig.apply(cmd::StartDemo{});
  EXPECT_FALSE(rig.s().voice.engineer.armed);
  EXPECT_EQ(rig.s().voice.engineer.level, model::EngineerLevel::Essential);
}

}  // namespace
}  // namespace varnell_core::engine::loop
