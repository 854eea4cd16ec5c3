// Text to value trees (through the node parser, whose errors and positions they share),
// and value trees to nodes for the record readers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "json/fast_parse.h"
#include "json/json.h"
#include "json/node_arena.h"

namespace varnell_core::json {
namespace {

// A value, the heap part of a string or container, a member's entry and its value's own
// allocation (16 bytes of allocator overhead each).
constexpr std::size_t kAllocation = 16;
constexpr detail::TreeCosts kValueCosts{
    {sizeof(Value), sizeof(Value::array_t) + kAllocation, sizeof(std::string) + kAllocation,
     sizeof(Value::Member) + kAllocation},
    1};

// A value tree's node fields, strings and children in `arena`.
detail::NodeData data_from_value(detail::Arena& arena, const Value& value) {
  detail::NodeData n;
  switch (value.type()) {
    case Value::value_t::boolean:
      n.type = Node::Type::Bool;
      n.boolean = value.get<bool>();
      break;
    case Value::value_t::number_integer:
      n = detail::NodeAccess::integer(value.get<std::int64_t>());
      break;
    case Value::value_t::number_unsigned:
      n = detail::NodeAccess::unsigned_integer(value.get<std::uint64_t>());
      break;
    case Value::value_t::number_float:
      n.type = Node::Type::Float;
      n.float_value = value.get<double>();
      break;
    case Value::value_t::string:
      n = detail::NodeAccess::string(arena.text(value.get_ref<const std::string&>()));
      break;
    case Value::value_t::array: {
      std::vector<detail::NodeData> items;
      items.reserve(value.size());
      for (const auto& item : value) items.push_back(data_from_value(arena, item));
      n = detail::NodeAccess::array(arena, items.begin(), items.size(), 0);
      break;
    }
    case Value::value_t::object: {
      std::vector<detail::PendingMember> members;
      members.reserve(value.size());
      for (const Value::Member& m : value.members())
        members.push_back({arena.text(m.key), 0, data_from_value(arena, *m.value)});
      n = detail::NodeAccess::object(arena, members.begin(), members.size(), 0);
      break;
    }
    default: break;
  }
  return n;
}

}  // namespace

void detail::keep_last_of_each_key(std::vector<Value::Member>& members) {
  std::stable_sort(members.begin(), members.end(),
                   [](const Value::Member& a, const Value::Member& b) { return a.key < b.key; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) {
      delete members[i].value;
      continue;
    }
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.resize(kept);
}

Value detail::value_of_node(const Node& n) {
  switch (n.type) {
    case Node::Type::Null: return nullptr;
    case Node::Type::Bool: return n.boolean;
    case Node::Type::Int: return n.int_value;
    case Node::Type::UInt: return n.uint_value;
    case Node::Type::Float: return n.float_value;
    case Node::Type::String: return n.text.str();
    case Node::Type::Array: {
      Value a = Value::array();
      auto& arr = a.get_ref<Value::array_t&>();
      arr.reserve(n.items.size());
      for (const Node& item : n.items) arr.push_back(detail::value_of_node(item));
      return a;
    }
    case Node::Type::Object: {
      // Sorted once rather than inserted one by one (a large object stays n log n); of
      // equal keys the later one stays.
      Value o = Value::object();
      auto& members = o.members();
      members.reserve(n.members.size());
      for (const NodeMember& m : n.members) {
        auto value = std::make_unique<Value>(detail::value_of_node(m.value));
        members.push_back({m.key.str(), value.release()});
      }
      detail::keep_last_of_each_key(members);
      return o;
    }
  }
  return nullptr;
}

const detail::TreeCosts& detail::value_tree_costs() { return kValueCosts; }

Node node_from_value(const Value& value) {
  auto arena = std::make_unique<detail::Arena>();
  const detail::NodeData root = data_from_value(*arena, value);
  return detail::NodeAccess::adopt(root, std::move(arena));
}

Result<Value, Error> parse(std::string_view text, const TreeBudget& budget) {
  // Most texts are valid and plain: the fast pass builds their value tree straight away; the
  // grammar's node tree serves every other one.
  if (auto value = detail::fast_parse_value(text, budget, &kValueCosts)) return std::move(*value);
  VARNELL_ASSIGN_OR_RETURN(auto node, detail::grammar_parse_node(text, budget, &kValueCosts));
  return detail::value_of_node(node);
}

Value parse_written(std::string_view text) {
  auto value = parse(text);
  return value ? std::move(*value) : Value::object();
}

std::optional<double> number_of(const Value& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

}  // namespace varnell_core::json
