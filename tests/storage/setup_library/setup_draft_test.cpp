/*
 * Checks that a setup draft is read strictly from an already parsed JSON value, given as an object
 * or as an array in field order. Accepted input is compared with a whole SetupDraft, refused input
 * with the start of its error text.
 */
#include "storage/setup_library/setup_draft.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::storage::setup_library {
namespace {

// The result of the parse is taken without a check, so the text must be well-formed JSON; the
// refusals below concern the shape of the draft, not its syntax.
json::Value params(const char* text) { return json::parse(text).value(); }

TEST(ParseSetupDraft, ObjectAndArrayForms) {
  // Both texts must give this one draft. The object text mixes an object and an array in its
  // parameter list, so the form is chosen for each parameter separately.
  const SetupDraft expected{"S", "Quali", "", true, {{"Camber", -2.5, "deg"}, {"Toe", 1, ""}}};
  auto object = parse_setup_draft(
      params(R"({"sessionId":"S","name":"Quali","notes":"","trackSpecific":true,)"
             R"("parameters":[{"key":"Camber","value":-2.5,"unit":"deg"},["Toe",1,""]]})"));
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*object, expected);
  auto array =
      parse_setup_draft(params(R"(["S","Quali","",true,[["Camber",-2.5,"deg"],["Toe",1,""]]])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, expected);
}

TEST(ParseSetupDraft, RefusesAnythingButExactlyItsMembers) {
  struct Case {
    const char* params;
    const char* starts;
  };
  const Case cases[] = {
      {R"({"sessionId":"S","name":"n","notes":"","trackSpecific":false,"parameters":[],)"
       R"("game":"gt7"})",
       "unknown field `game`, expected one of `sessionId`"},
      {R"({"sessionId":"S","name":"n","notes":"","parameters":[]})",
       "missing field `trackSpecific`"},
      {R"({"sessionId":"S","name":"n","notes":"","trackSpecific":false,)"
       R"("parameters":[{"key":"a","value":1}]})",
       "missing field `unit`"},
      {R"({"sessionId":"S","name":"n","notes":"","trackSpecific":false,)"
       R"("parameters":[{"key":"a","value":1,"unit":"","note":""}]})",
       "unknown field `note`, expected one of `key`, `value`, `unit`"},
      {R"({"sessionId":"S","name":"n","notes":"","trackSpecific":false,)"
       R"("parameters":[["a",1,"",""]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"sessionId":"S","name":"n","notes":"","trackSpecific":"yes","parameters":[]})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"sessionId":"S","name":"n","notes":"","trackSpecific":false,)"
       R"("parameters":[{"key":"a","value":"1","unit":""}]})",
       "invalid type: string \"1\", expected f64"},
      {R"(["S","n","",false])", "invalid length 4, expected struct SetupDraft with 5 elements"},
      {R"("S")", "invalid type: string \"S\", expected struct SetupDraft"},
  };
  for (const Case& c : cases) {
    auto draft = parse_setup_draft(params(c.params));
    ASSERT_FALSE(draft) << c.params;
    // Searching backwards from position 0 can match there alone, which makes this a prefix test:
    // the `game` case names the first expected field and leaves the rest of the list open.
    EXPECT_EQ(draft.error().rfind(c.starts, 0), 0u) << draft.error();
  }
}

}  // namespace
}  // namespace varnell_core::storage::setup_library
