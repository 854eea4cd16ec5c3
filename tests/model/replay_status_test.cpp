/*
 * Checks the JSON object written for a replay's path, playing flag, speed, position and duration,
 * including a position that is not a number.
 */
#include "model/replay_status.h"

#include <gtest/gtest.h>

#include <limits>

#include "json/json.h"

namespace varnell_core::model {
namespace {

TEST(ReplayStatus, WritesTheReplayMemberOfTheStatus) {
  json::Writer out;
  write_replay_status(out, ReplayStatus{"recordings/monza.gt7rec", true, 2.0, 13000.0, 60000.0});
  EXPECT_EQ(out.text(), R"({"path":"recordings/monza.gt7rec","playing":true,"speed":2.0,)"
                        R"("positionMs":13000.0,"durationMs":60000.0})");
}

TEST(ReplayStatus, NonFinitePositionIsNull) {
  json::Writer out;
  // JSON has no NaN, so the position becomes null, while the zero duration stays a number, 0.0.
  write_replay_status(out,
                      ReplayStatus{"a", false, 1.0, std::numeric_limits<double>::quiet_NaN(), 0.0});
  EXPECT_EQ(out.text(),
            R"({"path":"a","playing":false,"speed":1.0,"positionMs":null,"durationMs":0.0})");
}

}  // namespace
}  // namespace varnell_core::model
