// Any bytes through the JSON kit's two text-to-tree passes: whatever the fast pass builds must
// be the full grammar's tree, node for node and position for position, and the public parse
// must answer as the grammar alone does (the same tree, or the same error at the same place);
// the value tree pass and parse likewise against the grammar's nodes made into values;
// under the default budget, with a value tree's costs counted too, and under budgets small
// enough to run out part way (the first byte picks one).
#include <cstdint>
#include <string_view>

#include "json/fast_parse.h"
#include "json/node_arena.h"

namespace json = varnell_core::json;
namespace detail = varnell_core::json::detail;

namespace {

// A value tree's costs as a second counter (the figures need not be the value tree's own).
constexpr detail::TreeCosts kSecondCosts{{40, 48, 56, 72}, 1};

bool same_error(const json::Error& a, const json::Error& b) {
  return a.message == b.message && a.line == b.line && a.column == b.column;
}

void compare(std::string_view text, const json::TreeBudget& budget,
             const detail::TreeCosts* value_costs) {
  const auto full = detail::grammar_parse_node(text, budget, value_costs);
  const auto fast = detail::fast_parse_node(text, budget, value_costs);
  if (fast && (!full || !detail::same_tree(*fast, *full))) __builtin_trap();
  const auto both = detail::parse_node_within(text, budget, value_costs);
  if (static_cast<bool>(both) != static_cast<bool>(full)) __builtin_trap();
  if (both ? !detail::same_tree(*both, *full) : !same_error(both.error(), full.error()))
    __builtin_trap();
  // The value tree pass gives up where the node pass does, and builds what parse built from
  // the grammar's nodes.
  const auto value = detail::fast_parse_value(text, budget, value_costs);
  if (value.has_value() != fast.has_value()) __builtin_trap();
  if (value && !detail::same_value(*value, detail::value_of_node(*full))) __builtin_trap();
  const auto grammar = detail::grammar_parse_node(text, budget, &detail::value_tree_costs());
  const auto parsed = json::parse(text, budget);
  if (static_cast<bool>(parsed) != static_cast<bool>(grammar)) __builtin_trap();
  if (parsed ? !detail::same_value(*parsed, detail::value_of_node(*grammar))
             : !same_error(parsed.error(), grammar.error()))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  compare(text, json::kTreeBudget, nullptr);
  compare(text, json::kTreeBudget, &kSecondCosts);
  if (size > 0) {
    // Room for a few dozen values at most, so the budget often runs out inside the text.
    const json::TreeBudget tight{std::size_t{data[0]} % 3, std::size_t{data[0]} * 8};
    compare(text.substr(1), tight, &kSecondCosts);
  }
  return 0;
}
