#pragma once

// The text-to-tree pass for the common case, beside the full grammar. Internal to the JSON kit
// (and its tests and fuzz target, which hold the two to the same answers).
#include <optional>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace varnell_core::json::detail {

struct TreeCosts;

// The tree of a valid text, read straight from its bytes: the same nodes, texts, number
// kinds and positions as the full grammar gives, within the same budget. Nullopt for
// anything it is not sure of (any syntax error, a number whose conversion it cannot do
// exactly, nesting near the limit, the budget running out): the full grammar then gives the
// tree or the exact error and place.
std::optional<Node> fast_parse_node(std::string_view text, const TreeBudget& budget,
                                    const TreeCosts* value_costs);

// The same for parse: the value tree it gives, built straight from the text (without the node
// tree between), or nullopt exactly where fast_parse_node gives up.
std::optional<Value> fast_parse_value(std::string_view text, const TreeBudget& budget,
                                      const TreeCosts* value_costs);

// The full grammar alone (what parse_node_within falls back to).
Result<Node, Error> grammar_parse_node(std::string_view text, const TreeBudget& budget,
                                       const TreeCosts* value_costs);

// The value tree of a node tree as parse gives it, and what it costs per item (parse's
// second budget counter).
Value value_of_node(const Node& node);
const TreeCosts& value_tree_costs();

// Sorts an object's members by key, keeping of equal keys the later one (the value tree's
// order and rule for duplicates).
void keep_last_of_each_key(std::vector<Value::Member>& members);

// Whether two trees hold the same nodes: types, values (floats bit for bit), texts, keys
// and every position.
bool same_tree(const Node& a, const Node& b);
// Whether two value trees are the same: kinds (signed, unsigned, float), values (floats bit
// for bit), texts, members in order.
bool same_value(const Value& a, const Value& b);

}  // namespace varnell_core::json::detail
