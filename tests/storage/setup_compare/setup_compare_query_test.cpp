/*
 * Checks that the parameters of a setup comparison are read from an object or from a positional
 * array, and that each refusal carries its exact message.
 */
#include "storage/setup_compare/setup_compare_query.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::storage::setup_compare {
namespace {

TEST(ParseSetupCompareQuery, FormsAndRefusals) {
  // A case with a query must parse to it; one without must be refused with the error.
  struct Case {
    const char* params;
    std::optional<SetupCompareQuery> query;
    const char* error;
  };
  // In both forms the third value may be left out and is then false, but an explicit null is
  // refused. Unknown keys are refused too.
  const Case cases[] = {
      {R"({"sessionA":"a","sessionB":"b"})", SetupCompareQuery{"a", "b", false}, ""},
      {R"({"sessionA":"a","sessionB":"b","includeUnknownPit":true})",
       SetupCompareQuery{"a", "b", true}, ""},
      {R"(["a","b"])", SetupCompareQuery{"a", "b", false}, ""},
      {R"(["a","b",true])", SetupCompareQuery{"a", "b", true}, ""},
      {R"({"sessionA":"a"})", std::nullopt, "missing field `sessionB`"},
      {R"({"sessionA":"a","sessionB":"b","game":"gt7"})", std::nullopt,
       "unknown field `game`, expected one of `sessionA`, `sessionB`, `includeUnknownPit`"},
      {R"({"sessionA":"a","sessionB":"b","includeUnknownPit":null})", std::nullopt,
       "invalid type: null, expected a boolean"},
      {R"({"sessionA":1,"sessionB":"b"})", std::nullopt,
       "invalid type: integer `1`, expected a string"},
      {"null", std::nullopt, "invalid type: null, expected struct SetupCompareQuery"},
  };
  for (const Case& c : cases) {
    // The parameters must be valid JSON themselves, as only the step from JSON to query is under
    // test.
    auto query = parse_setup_compare_query(json::parse(c.params).value());
    if (c.query) {
      ASSERT_TRUE(query) << c.params << ": " << query.error();
      EXPECT_EQ(*query, *c.query) << c.params;
    } else {
      ASSERT_FALSE(query) << c.params;
      EXPECT_EQ(query.error(), c.error) << c.params;
    }
  }
}

}  // namespace
}  // namespace varnell_core::storage::setup_compare
