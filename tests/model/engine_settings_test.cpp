/*
 * Checks how the engine settings record is read from JSON and written back. A text goes through
 * the reader and, if accepted, through the writer, so one string comparison covers both the parsed
 * values and their written form. A table of inputs covers the object form, the array form and the
 * refusals, with expected records built by editing the default text. The remaining tests compare a
 * default-constructed record with that same text and check the lookups that turn keys and
 * enumeration texts into numbers and values.
 */
#include "model/engine_settings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "json/json.h"

namespace varnell_core::model {
namespace {

// The exact written form, including key order: floats keep their ".0" and counts have none. The
// same order gives the positions in the array form and the numbers from engine_settings_field, so
// a new or moved key changes all three.
constexpr const char* kDefaults =
    R"({"slipDeadZoneMs":3.0,"wheelspinThreshold":0.15,"lockupThreshold":-0.2,"fuelWindow":3,)"
    R"("excludeInvalidLaps":true,"gSmoothing":"medium","referenceMode":"best",)"
    R"("defaultSectors":[0.3333333333333333,0.6666666666666666],"heartbeatIntervalMs":5000,)"
    R"("autoReconnect":true,"engineerEnabled":false,"engineerLevel":"normal"})";

// The record written back, or the reader's message (without its position).
std::string outcome_of(std::string_view text) {
  auto read = json::read_text(text, deserialize_engine_settings);
  // The prefix keeps a refusal from being mistaken for a written record.
  if (!read) return "error: " + read.error().message;
  return engine_settings_json(*read);
}

// kDefaults with some keys' written values replaced.
std::string defaults_with(
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out = kDefaults;
  for (const auto& [key, value] : values) {
    // Skips the key, its two quotes and the colon to reach the value: 13 characters for
    // fuelWindow. Each key given must occur in kDefaults, and each value must be written as JSON,
    // with its own quotes if it is a string.
    const std::size_t at = out.find("\"" + std::string(key) + "\":") + key.size() + 3;
    // A value ends at the next comma or closing brace. For an array the search starts at its "]",
    // since the comma between the two default sectors would otherwise cut the value short.
    const std::size_t end = out.find_first_of(",}", out[at] == '[' ? out.find(']', at) : at);
    out.replace(at, end - at, value);
  }
  return out;
}

TEST(EngineSettings, ReadsOrRefusesEachValueByItsKeysRule) {
  struct Case {
    const char* text;
    std::string out;
    const char* why;
  };
  // The object form skips unknown keys, so "FuelWindow" does not clash with "fuelWindow", but the
  // same key twice is refused. The array form may stop early: [1,2,-1] sets the first three keys
  // and leaves nine at their defaults, while a thirteenth element is an error. Null is refused in
  // both forms, and heartbeats of 200 and 60000 pass through unchanged because the reader does not
  // clamp.
  const Case cases[] = {
      {"{}", kDefaults, "the empty object is the default record"},
      {"[]", kDefaults, "the empty array too"},
      {R"({"fuelWindow":2.5})", "error: invalid type: floating point `2.5`, expected u64",
       "a count takes no fraction"},
      {R"({"heartbeatIntervalMs":-1})", "error: invalid value: integer `-1`, expected u64",
       "a count is not negative"},
      {R"({"autoReconnect":null})", "error: invalid type: null, expected a boolean",
       "no key accepts null"},
      {R"({"slipDeadZoneMs":null})", "error: invalid type: null, expected f64", "floats neither"},
      {R"({"gSmoothing":"ultra"})",
       "error: unknown variant `ultra`, expected one of `off`, `low`, `medium`, `high`",
       "the smoothing texts are listed"},
      {R"({"gSmoothing":2})", "error: invalid type: integer `2`, expected a variant name",
       "smoothing only as its texts"},
      {R"({"engineerLevel":"chatty"})",
       "error: unknown variant `chatty`, expected `essential` or `normal`", "engineer levels"},
      {R"({"slipDeadZoneMs":2})", defaults_with({{"slipDeadZoneMs", "2.0"}}),
       "an integer for a float is that float"},
      {R"({"heartbeatIntervalMs":200})", defaults_with({{"heartbeatIntervalMs", "200"}}),
       "a short heartbeat as given (clamped at use)"},
      {R"({"heartbeatIntervalMs":60000})", defaults_with({{"heartbeatIntervalMs", "60000"}}),
       "a long heartbeat as given"},
      {R"({"fuelWindow":7,"FuelWindow":1,"theme":"dark"})", defaults_with({{"fuelWindow", "7"}}),
       "unknown keys (case counts) are skipped, the others applied"},
      {R"({"defaultSectors":[]})", defaults_with({{"defaultSectors", "[]"}}), "no sectors"},
      {R"({"defaultSectors":[0.5,"x"]})", "error: invalid type: string \"x\", expected f64",
       "sectors are numbers"},
      {R"({"referenceMode":"previous","engineerEnabled":true})",
       defaults_with({{"referenceMode", "\"previous\""}, {"engineerEnabled", "true"}}),
       "keys in any order"},
      {R"([1,2,-1])",
       defaults_with(
           {{"slipDeadZoneMs", "1.0"}, {"wheelspinThreshold", "2.0"}, {"lockupThreshold", "-1.0"}}),
       "three elements set the first three keys"},
      {R"([3,0.15,-0.2,3,true,"medium","best",[0.5],5000,true,false,"normal",1])",
       "error: invalid length 13, expected struct EngineSettings with at most 12 elements",
       "thirteen elements"},
      {R"([3,0.15,-0.2,3,true,"low","best",[0.5],5000,true,true,"essential"])",
       R"({"slipDeadZoneMs":3.0,"wheelspinThreshold":0.15,"lockupThreshold":-0.2,"fuelWindow":3,)"
       R"("excludeInvalidLaps":true,"gSmoothing":"low","referenceMode":"best",)"
       R"("defaultSectors":[0.5],"heartbeatIntervalMs":5000,"autoReconnect":true,)"
       R"("engineerEnabled":true,"engineerLevel":"essential"})",
       "all twelve by position"},
      {R"([null])", "error: invalid type: null, expected f64", "no null in the array form"},
      {"5", "error: invalid type: integer `5`, expected struct EngineSettings",
       "a number for the object"},
      {R"({"fuelWindow":3,"fuelWindow":4})", "error: duplicate field `fuelWindow`", "a key twice"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome_of(c.text), c.out) << c.text << " (" << c.why << ")";
}

TEST(EngineSettings, DefaultsAreTheEnginesOwn) {
  const EngineSettings s;
  // Ties the struct's own initial values to the text used above, so changing a default means
  // changing both.
  EXPECT_EQ(engine_settings_json(s), kDefaults);
  // An exact comparison of doubles: 0.3333333333333333 in the text is just the shortest form that
  // reads back as 1.0 / 3.0.
  EXPECT_EQ(s.defaultSectors, (std::vector<double>{1.0 / 3.0, 2.0 / 3.0}));
}

TEST(EngineSettings, KeysAndEnumerationsAreIdentifiedExactly) {
  EXPECT_EQ(engine_settings_field("slipDeadZoneMs"), 0u);
  EXPECT_EQ(engine_settings_field("engineerLevel"), 11u);
  // Numbers 0 to 11 are the twelve keys in written order, and 12 stands for an unknown key. Case
  // counts, and the empty key is simply unknown.
  EXPECT_EQ(engine_settings_field("EngineerLevel"), 12u);
  EXPECT_EQ(engine_settings_field(""), 12u);
  const std::uint8_t key[] = {'f', 'u', 'e', 'l', 'W', 'i', 'n', 'd', 'o', 'w'};
  EXPECT_EQ(engine_settings_field_bytes(key), 3u);
  // The first four bytes spell "fuel", which is only the start of a key and so matches none. The
  // length comes from the span, as the array has no terminator.
  EXPECT_EQ(engine_settings_field_bytes(std::span(key, 4)), 12u);

  EXPECT_EQ(g_smoothing_from_str("off").value(), GSmoothing::Off);
  const std::uint8_t high[] = {'h', 'i', 'g', 'h'};
  EXPECT_EQ(g_smoothing_from_bytes(high).value(), GSmoothing::High);
  EXPECT_EQ(g_smoothing_from_str("Medium").error(),
            "unknown variant `Medium`, expected one of `off`, `low`, `medium`, `high`");
  EXPECT_EQ(reference_mode_from_str("selected").value(), ReferenceMode::Selected);
  // An empty text gets the same message as any other unknown one, with nothing between the
  // backticks.
  EXPECT_EQ(reference_mode_from_str("").error(),
            "unknown variant ``, expected one of `best`, `previous`, `selected`");
}

}  // namespace
}  // namespace varnell_core::model
