/*
 * Checks the exact JSON text trace_json gives for small hand-made traces: times under t, values by
 * channel id under channels, and an hz of 20.0 whatever the times. NaN and infinity come out as
 * null, so an array keeps one entry per point.
 */
#include "analysis/trace_json.h"

#include <gtest/gtest.h>

#include "json/json.h"
#include "trace_fixtures.h"

namespace {

using varnell_core::analysis::LapTrace;
using varnell_core::analysis::trace_json;
namespace json = varnell_core::json;

TEST(TraceJson, SinglePointWithAbsentSpeed) {
  LapTrace trace;
  trace.time = {0};
  trace.channels = {{"lap.distance", {0}}, {"vehicle.speed", {varnell_test::kNaN}}};
  EXPECT_EQ(json::dump(trace_json(trace)),
            R"({"channels":{"lap.distance":[0.0],"vehicle.speed":[null]},"hz":20.0,"t":[0.0]})");
}

// Floats are widened exactly; ids in byte order; a repeated id keeps the later channel.
TEST(TraceJson, WidensFloatsSortsIdsAndKeepsTheLaterDuplicate) {
  LapTrace trace;
  trace.time = {0, 50.5f};
  trace.channels = {{"vehicle.speed", {0.1f, -1.5f}},
                    {"lap.distance", {1, 2}},
                    {"engine.rpm", {std::numeric_limits<float>::infinity(), 3}},
                    {"vehicle.speed", {7, 8}}};
  EXPECT_EQ(json::dump(trace_json(trace)),
            R"({"channels":{"engine.rpm":[null,3.0],"lap.distance":[1.0,2.0],)"
            R"("vehicle.speed":[7.0,8.0]},"hz":20.0,"t":[0.0,50.5]})");
  // Removing the last channel leaves only the first vehicle.speed, so its values now show: 0.1f
  // prints as 0.10000000149011612, the double equal to that float, not as 0.1.
  trace.channels.pop_back();
  EXPECT_EQ(json::dump(trace_json(trace)["channels"]["vehicle.speed"]),
            "[0.10000000149011612,-1.5]");
}

TEST(TraceJson, EmptyTrace) {
  EXPECT_EQ(json::dump(trace_json(LapTrace{})), R"({"channels":{},"hz":20.0,"t":[]})");
}

}  // namespace
