#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/json.h"

namespace varnell_core::json {
namespace {

// Regression: a parsed value cost 120 bytes, so a 20 MiB track file took over a gigabyte.
static_assert(sizeof(Node) <= 32);

Node parsed(std::string_view text) { return parse_node(text).value(); }

TEST(NodeTree, ViewsOfAnotherTypeAreEmpty) {
  const Node root = parsed(R"({"s":"text","a":[1,2],"n":5,"o":{"k":null}})");
  const Node& s = *root.find("s");
  const Node& a = *root.find("a");
  const Node& n = *root.find("n");
  for (const Node* node : {&s, &n}) {
    EXPECT_TRUE(node->items.empty());
    EXPECT_TRUE(node->members.empty());
    EXPECT_EQ(node->items.begin(), node->items.end());
  }
  EXPECT_TRUE(a.text.empty());
  EXPECT_TRUE(a.members.empty());
  EXPECT_EQ(s.text, "text");
  EXPECT_TRUE(s.items.empty());
  EXPECT_EQ(a.items.size(), 2u);
  EXPECT_EQ(a.items[1].uint_value, 2u);
  EXPECT_TRUE(root.text.empty());
  EXPECT_EQ(root.members.size(), 4u);
  EXPECT_EQ(root.members.back().key, "o");
  EXPECT_TRUE(root.find("o")->find("k")->is_null());
}

TEST(NodeTree, TextKeepsNulBytesAndEscapes) {
  const Node root = parsed(R"(["a\u0000b","\u00e9",""])");
  EXPECT_EQ(std::string_view(root.items[0].text), std::string_view("a\0b", 3));
  EXPECT_EQ(root.items[1].text, "\xC3\xA9");
  EXPECT_TRUE(root.items[2].is_string());
  EXPECT_TRUE(root.items[2].text.empty());
}

// A copy owns its own storage: it outlives the tree it came from, and so does a copy of a
// node taken from inside a tree.
TEST(NodeTree, CopiesAreDeepAndOutliveTheirSource) {
  std::optional<Node> root = parsed(R"({"points":[[1.5,2],[3,4]],"name":"Oval"})");
  Node whole = *root;
  Node inner = *root->find("points");
  Node moved_inner = std::move(const_cast<Node&>(*root->find("name")));  // copies, not steals
  root.reset();
  ASSERT_EQ(inner.items.size(), 2u);
  EXPECT_EQ(inner.items[0].items[0].float_value, 1.5);
  EXPECT_EQ(whole.find("name")->text, "Oval");
  EXPECT_EQ(moved_inner.text, "Oval");
  EXPECT_EQ(whole.find("points")->items[1].items[1].uint_value, 4u);
}

TEST(NodeTree, MovingARootHandsOverItsTree) {
  Node root = parsed(R"([{"k":"v"},[true]])");
  const Node* first_item = &root.items[0];
  Node taken = std::move(root);
  EXPECT_TRUE(root.is_null());             // the moved-from root is null
  EXPECT_EQ(&taken.items[0], first_item);  // same storage, nothing copied
  EXPECT_EQ(taken.items[0].find("k")->text, "v");
  root = taken;
  taken = Node();
  EXPECT_TRUE(root.items[1].items[0].boolean);
}

TEST(NodeTree, ValueTreesConvertBothWays) {
  const Value value = parse(R"({"a":[1,-2,2.5,"x",null,false],"b":{}})").value();
  const Node node = node_from_value(value);
  EXPECT_EQ(node.find("a")->items[1].int_value, -2);
  EXPECT_EQ(node.find("a")->items[3].text, "x");
  EXPECT_TRUE(node.find("b")->is_object());
  auto back = read_value(value, [](const Node& n) { return n.find("a")->items.size(); });
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, 6u);
}

}  // namespace
}  // namespace varnell_core::json
