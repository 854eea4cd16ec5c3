#include "games/packet_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "normalized/channel_ids.h"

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

TEST(WheelChannel, NamesTheCatalogueChannelOfEachWheel) {
  const char* const codes[] = {"fl", "fr", "rl", "rr"};
  const std::size_t inner[] = {
      wheel_channel("tyres", 0, "tempInner"), wheel_channel("tyres", 1, "tempInner"),
      wheel_channel("tyres", 2, "tempInner"), wheel_channel("tyres", 3, "tempInner")};
  for (std::size_t w = 0; w < 4; ++w)
    EXPECT_EQ(normalized::kChannelIds[inner[w]], std::string("tyres.") + codes[w] + ".tempInner");
}

}  // namespace
}  // namespace varnell_core::games
