/*
 * Checks how request parameters, already parsed into a JSON value, become a CreateGoal or a
 * GoalPatch. Both readers take an object with named fields or an array in a fixed order, and both
 * refuse unknown fields, wrong types and wrong lengths with a message. The refusals are compared
 * by the start of that message, so the tables below fix the wording that callers see.
 */
#include "training/goal_params.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::training {
namespace {

json::Value parsed(const char* text) { return json::Value::parse(text); }

TEST(ParseCreateGoal, ReadsAnObjectOrItsThreeValues) {
  auto from_object =
      parse_create_goal(parsed(R"({"exercise":"lockups","zone":3,"sessionId":"S"})"));
  ASSERT_TRUE(from_object.ok()) << from_object.error();
  EXPECT_EQ(*from_object, (CreateGoal{"S", 3, "lockups"}));
  // The array order is session, zone, exercise. 4294967295 is the highest 32-bit unsigned value
  // and still fits.
  auto from_array = parse_create_goal(parsed(R"(["S",4294967295,"x"])"));
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(*from_array, (CreateGoal{"S", 4294967295u, "x"}));
  // Zone 0 and an empty exercise pass here: this reader checks shape and type, not whether the
  // goal could be stored.
  EXPECT_TRUE(parse_create_goal(parsed(R"({"sessionId":"S","zone":0,"exercise":""})")).ok());
}

TEST(ParseCreateGoal, RefusesWithTheReadersMessage) {
  struct Case {
    const char* params;
    const char* message;  // the start of the message
  };
  // With several fields missing, the first one named is sessionId. The zone cases sit just outside
  // the range: -1 is below 0 and 4294967296 is one above the highest 32-bit value. An array must
  // hold exactly three values.
  const Case cases[] = {
      {R"({"sessionId":"S","zone":1,"exercise":"x","lap":3})", "unknown field `lap`"},
      {R"({"sessionId":"S","exercise":"x"})", "missing field `zone`"},
      {R"({})", "missing field `sessionId`"},
      {R"({"sessionId":"S","zone":1})", "missing field `exercise`"},
      {R"({"sessionId":"S","zone":-1,"exercise":"x"})", "invalid value: integer `-1`"},
      {R"({"sessionId":"S","zone":2.5,"exercise":"x"})", "invalid type: floating point"},
      {R"({"sessionId":"S","zone":4294967296,"exercise":"x"})",
       "invalid value: integer `4294967296`"},
      {R"({"sessionId":7,"zone":1,"exercise":"x"})", "invalid type: integer `7`"},
      {R"(["S",1])", "invalid length 2"},
      {R"(["S",1,"x",4])", "invalid length 4, expected fewer elements in array"},
      {R"("S")", "invalid type: string"},
      {R"(null)", "invalid type: null"},
  };
  for (const auto& c : cases) {
    auto read = parse_create_goal(parsed(c.params));
    ASSERT_FALSE(read.ok()) << c.params;
    EXPECT_TRUE(read.error().starts_with(c.message)) << c.params << ": " << read.error();
    // The value was parsed before, so the message carries no text position, unlike the messages
    // for a stored document.
    EXPECT_EQ(read.error().find(" at line "), std::string::npos) << read.error();
  }
}

TEST(ParseGoalPatch, ReadsOptionalFieldsWithNullAsAbsent) {
  struct Case {
    const char* params;
    GoalPatch patch;
  };
  // Null and a missing field both give nullopt, meaning no change. Empty notes are a given value
  // and must stay distinct from that, and an empty id is also passed on as it is.
  const Case cases[] = {
      {R"({"id":"g"})", {"g", std::nullopt, std::nullopt}},
      {R"({"id":"g","state":null,"notes":null})", {"g", std::nullopt, std::nullopt}},
      {R"({"id":"g","state":"practicing"})", {"g", GoalState::Practicing, std::nullopt}},
      {R"({"notes":"","id":""})", {"", std::nullopt, std::string()}},
      {R"(["g","completed","n"])", {"g", GoalState::Completed, std::string("n")}},
  };
  for (const auto& c : cases) {
    auto read = parse_goal_patch(parsed(c.params));
    ASSERT_TRUE(read.ok()) << c.params << ": " << read.error();
    EXPECT_EQ(*read, c.patch) << c.params;
  }
}

TEST(ParseGoalPatch, RefusesWithTheReadersMessage) {
  struct Case {
    const char* params;
    const char* message;
  };
  // State names are matched with their case, so "Planned" is unknown. State and notes may be left
  // out of an object, but the array form has no names to tell them apart, so a single element is
  // too short.
  const Case cases[] = {
      {R"({"state":"planned"})", "missing field `id`"},
      {R"({"id":"g","state":"done"})", "unknown variant `done`"},
      {R"({"id":"g","state":"Planned"})", "unknown variant `Planned`"},
      {R"({"id":"g","notes":5})", "invalid type: integer `5`"},
      {R"({"id":"g","zone":1})", "unknown field `zone`"},
      {R"(["g"])", "invalid length 1"},
      {R"(42)", "invalid type: integer `42`"},
  };
  for (const auto& c : cases) {
    auto read = parse_goal_patch(parsed(c.params));
    ASSERT_FALSE(read.ok()) << c.params;
    EXPECT_TRUE(read.error().starts_with(c.message)) << c.params << ": " << read.error();
  }
}

}  // namespace
}  // namespace varnell_core::training
