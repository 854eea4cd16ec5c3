/*
 * Checks how channel ids become the name, short name, unit and scale that a log shows for them.
 * The table has one row per id, in input order and with repeats kept; an unknown id serves as its
 * own name, with no unit and a scale of 1.
 */
#include "exports/ld_channels.h"

#include <gtest/gtest.h>

#include <string_view>

namespace varnell_core::exports {
namespace {

TEST(LdChannels, FixedRowsCatalogueLabelsAndUnknownIdsInInputOrder) {
  const std::string_view ids[] = {"vehicle.speed",   "engine.rpm",   "transmission.gear",
                                  "lap.distance",    "fuel.level",   "motion.gLateral",
                                  "no.such.channel", "vehicle.speed"};
  const auto table = ld_channel_table(ids);
  struct Row {
    const char *name, *short_name, *unit;
    float scale;
  };
  // "Speed" can't come from the short-name rule, which would make "GroSpe" of Ground Speed, so
  // such rows are fixed. "Fuelev" does follow the rule.
  const Row expected[] = {
      {"Ground Speed", "Speed", "km/h", 3.6f},
      {"Engine RPM", "RPM", "rpm", 1},
      {"Gear", "Gear", "", 1},
      {"Lap Distance", "LapDist", "m", 1},
      {"Fuel level", "Fuelev", "L", 1},
      {"G Force Lat", "GLat", "G", 1},
      {"no.such.channel", "nosucch", "", 1},
      {"Ground Speed", "Speed", "km/h", 3.6f},
  };
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, ids[i]);
    EXPECT_EQ(table[i].name, expected[i].name) << i;
    EXPECT_EQ(table[i].short_name, expected[i].short_name) << i;
    EXPECT_EQ(table[i].unit, expected[i].unit) << i;
    EXPECT_EQ(table[i].scale, expected[i].scale) << i;
  }
}

TEST(LdChannels, ShortNamesOfLabels) {
  struct Case {
    const char* label;
    const char* short_name;
  };
  // Several words give up to three letters each, joined and cut to seven: Tyr, FL, wea becomes
  // "TyrFLwe". A single word is just cut to seven, and since "%" is no word, "Fuel %" keeps all of
  // "Fuel".
  const Case cases[] = {
      {"Position X", "PosX"},
      {"Position Y (altitude)", "PosYalt"},
      {"Fuel level", "Fuelev"},
      {"Fuel %", "Fuel"},
      {"Engine temperature", "Engtem"},
      {"Tyre FL wear (front left)", "TyrFLwe"},  // seven characters at most
      {"Temperatura do óleo", "Temdoól"},        // letters of any script, counted as characters
      {"%", ""},
      {"", ""},
      {"Longitudinal", "Longitu"},
  };
  for (const Case& c : cases) EXPECT_EQ(ld_short_name(c.label), c.short_name) << c.label;
}

}  // namespace
}  // namespace varnell_core::exports
