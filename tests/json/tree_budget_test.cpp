#include <gtest/gtest.h>

#include <string>

#include "json/fast_parse.h"
#include "json/json.h"
#include "json/node_arena.h"

namespace varnell_core::json {
namespace {

std::string error_of(const Result<Node, Error>& r) { return r ? "" : json_error_text(r.error()); }
std::string error_of(const Result<Value, Error>& r) { return r ? "" : json_error_text(r.error()); }

TEST(TreeBudget, TinyValuesPastTheBudgetAreRefusedWhereItRanOut) {
  // Room for the text, the array's node and three of its numbers: the fourth, ending at byte
  // 8, is refused before it is stored. The value tree parse makes stands beside the nodes
  // and needs its own room on top.
  const std::string text = "[0,0,0,0,0,0,0,0,0,0]";
  const TreeBudget four_nodes{0, text.size() + 4 * sizeof(Node)};
  EXPECT_EQ(error_of(parse_node(text, four_nodes)), "too many values at line 1 column 8");
  const detail::TreeCosts& values = detail::value_tree_costs();
  const TreeBudget four_of_both{0, four_nodes.fixed + values.item[detail::TreeCosts::kContainer] +
                                       4 * values.item[detail::TreeCosts::kValue]};
  EXPECT_EQ(error_of(parse(text, four_nodes)), "too many values at line 1 column 2");
  EXPECT_EQ(error_of(parse(text, four_of_both)), "too many values at line 1 column 8");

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
  // A track of 2,000 points: 45 KB of text, some 190 KB of nodes, 180 KB of values and the
  // points' moment twice in memory as the list closes.
  const TreeBudget lowered{4, 512 << 10};
  std::string track = R"({"name":"Spa","closed":true,"points":[)";
  for (int i = 0; i < 2000; ++i) track += (i ? "," : "") + std::string("[1234.5678,-987.6543]");
  track += "]}";
  EXPECT_TRUE(parse_node(track, lowered)) << error_of(parse_node(track, lowered));
  EXPECT_TRUE(parse(track, lowered)) << error_of(parse(track, lowered));
}

TEST(TreeBudget, TheValueTreeCountsItsOwnCosts) {
  // Short strings cost a node and their bytes as nodes, but a heap string each as values,
  // and both trees stand at once.
  const TreeBudget budget{0, 320};
  const std::string text = R"(["a","b","c","d"])";
  EXPECT_TRUE(parse_node(text, budget));
  EXPECT_EQ(parse(text, budget).error().message, "too many values");
}

TEST(TreeBudget, TheTextAndTheClosingListCount) {
  // The text is held while its tree grows: a budget of the text alone leaves no room for the
  // first value. A list whose nodes fit as they arrive still needs them twice as it closes
  // (they move from the waiting buffer into place): one node short of that is refused at the
  // closing bracket, where the peak would come.
  const std::string text = "[0,0,0]";
  EXPECT_EQ(error_of(parse_node(text, TreeBudget{0, text.size()})),
            "too many values at line 1 column 1");
  const std::size_t read = text.size() + 4 * sizeof(Node);
  const std::size_t closed = read + 3 * sizeof(Node);
  EXPECT_EQ(error_of(parse_node(text, TreeBudget{0, closed - 1})),
            "too many values at line 1 column 7");
  EXPECT_TRUE(parse_node(text, TreeBudget{0, closed}));
}

}  // namespace
}  // namespace varnell_core::json
