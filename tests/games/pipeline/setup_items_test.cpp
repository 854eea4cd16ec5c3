/*
 * Checks parse_setup_items with a table of texts: a list of key and value items in either
 * notation, even mixed, gives the items in order, and anything else gives nothing.
 */
#include "games/pipeline/setup_items.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnell_core::games::pipeline {
namespace {

using Items = std::optional<std::vector<model::SetupItem>>;

// Trailing white space is accepted but other trailing text is not. An empty list gives no value,
// just like malformed text or 200 nested brackets.
TEST(ParseSetupItems, ReadsObjectsAndPairsOrNothing) {
  const Items two = std::vector<model::SetupItem>{{"wing", 4}, {"tc", 2}};
  struct Case {
    std::string text;
    Items items;
  };
  const Case cases[] = {
      {R"([{"key":"wing","value":4},{"key":"tc","value":2}])", two},
      {R"([["wing",4],["tc",2]])", two},
      {"[[\"wing\",4],{\"key\":\"tc\",\"value\":2}]\r\n\n\t ", two},
      {"[]", std::nullopt},
      {R"([["wing",4]]x)", std::nullopt},
      {"null", std::nullopt},
      {R"({"key":"wing","value":4})", std::nullopt},
      {R"([["wing"]])", std::nullopt},
      {"", std::nullopt},
      {std::string(200, '[') + std::string(200, ']'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_setup_items(c.text), c.items) << c.text;
}

}  // namespace
}  // namespace varnell_core::games::pipeline
