#include "games/packet_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::games {
namespace {

using normalized::channel_index;

// Wheel channels by group, wheel and leaf, whether the catalogue keeps a group's four wheels
// side by side (pressures) or each wheel's zones together (inner, middle, outer).
static_assert(wheel_channel("tyres", 0, "pressure") == channel_index("tyres.fl.pressure"));
static_assert(wheel_channel("tyres", 3, "pressure") == channel_index("tyres.rr.pressure"));
static_assert(wheel_channel("tyres", 1, "tempInner") == channel_index("tyres.fr.tempInner"));
static_assert(wheel_channel("tyres", 2, "tempOuter") == channel_index("tyres.rl.tempOuter"));
static_assert(wheel_channel("wheels", 3, "angularVelocity") ==
              channel_index("wheels.rr.angularVelocity"));
static_assert(wheel_channels("tyres.fl.pressure", "tyres.rr.pressure") + 2 ==
              wheel_channel("tyres", 2, "pressure"));
static_assert(axis_channels("motion.velocity.x", "motion.velocity.z") + 1 ==
              channel_index("motion.velocity.y"));

TEST(WheelChannel, NamesTheCatalogueChannelOfEachWheel) {
  const char* const codes[] = {"fl", "fr", "rl", "rr"};
  const std::size_t inner[] = {
      wheel_channel("tyres", 0, "tempInner"), wheel_channel("tyres", 1, "tempInner"),
      wheel_channel("tyres", 2, "tempInner"), wheel_channel("tyres", 3, "tempInner")};
  for (std::size_t w = 0; w < 4; ++w)
    EXPECT_EQ(normalized::kChannelIds[inner[w]], std::string("tyres.") + codes[w] + ".tempInner");
}

// Finite values land, others leave the channel absent; none leaves it as it was; the four
// wheels go to the four channels from FL on, scaled.
TEST(ValueWriter, StoresFiniteValuesOnly) {
  normalized::Values values;
  values.fill(normalized::kAbsent);
  ValueWriter out(values);
  const std::size_t speed = channel_index("vehicle.speed");
  const std::size_t rpm = channel_index("engine.rpm");
  out.set(speed, 12.5);
  out.set(rpm, 3000.0);
  out.set(rpm, std::optional<double>());
  EXPECT_EQ(out.get(speed), 12.5);
  EXPECT_EQ(out.get(rpm), 3000.0);
  out.set(speed, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(out.get(speed)));
  out.set(rpm, std::optional<double>(4000.0));
  EXPECT_EQ(out.get(rpm), 4000.0);
  const std::size_t fl = wheel_channels("tyres.fl.pressure", "tyres.rr.pressure");
  out.wheels(fl, {1, 2, std::nan(""), 4}, 10);
  EXPECT_EQ(out.get(fl), 10);
  EXPECT_EQ(out.get(fl + 1), 20);
  EXPECT_TRUE(std::isnan(out.get(fl + 2)));
  EXPECT_EQ(out.get(fl + 3), 40);
}

}  // namespace
}  // namespace varnell_core::games
