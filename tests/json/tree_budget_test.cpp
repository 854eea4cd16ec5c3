#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::json {
namespace {

std::string error_of(const Result<Node, Error>& r) { return r ? "" : json_error_text(r.error()); }
std::string error_of(const Result<Value, Error>& r) { return r ? "" : json_error_text(r.error()); }

TEST(TreeBudget, TinyValuesPastTheBudgetAreRefusedWhereItRanOut) {
  // Room for the array's node and three of its numbers: the fourth, ending at byte 8, is
  // refused before it is stored.
  const TreeBudget four_nodes{0, 4 * sizeof(Node)};
  const std::string text = "[0,0,0,0,0,0,0,0,0,0]";
  EXPECT_EQ(error_of(parse_node(text, four_nodes)), "too many values at line 1 column 8");
  EXPECT_EQ(error_of(parse(text, four_nodes)), "too many values at line 1 column 8");

  // Two bytes of text per value cost 16 times their size as nodes: past 4x plus the
  // lowered fixed part.
  const TreeBudget lowered{4, 64 << 10};
  std::string many = "[";
  for (int i = 0; i < 100'000; ++i) many += i ? ",0" : "0";
  many += "]";
  EXPECT_EQ(parse_node(many, lowered).error().message, "too many values");
  EXPECT_EQ(parse(many, lowered).error().message, "too many values");
  EXPECT_TRUE(parse_node(many));
}

TEST(TreeBudget, OrdinaryDocumentsFitTheLoweredBudget) {
  // A track of 2,000 points: 45 KB of text, some 190 KB of nodes.
  const TreeBudget lowered{4, 64 << 10};
  std::string track = R"({"name":"Spa","closed":true,"points":[)";
  for (int i = 0; i < 2000; ++i) track += (i ? "," : "") + std::string("[1234.5678,-987.6543]");
  track += "]}";
  EXPECT_TRUE(parse_node(track, lowered)) << error_of(parse_node(track, lowered));
  EXPECT_TRUE(parse(track, lowered)) << error_of(parse(track, lowered));
}

TEST(TreeBudget, TheValueTreeCountsItsOwnCosts) {
  // Short strings cost a node and their bytes as nodes, but a heap string each as values.
  const TreeBudget budget{0, 200};
  const std::string text = R"(["a","b","c","d"])";
  EXPECT_TRUE(parse_node(text, budget));
  EXPECT_EQ(parse(text, budget).error().message, "too many values");
}

}  // namespace
}  // namespace varnell_core::json
