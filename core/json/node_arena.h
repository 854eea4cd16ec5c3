#pragma once

// The storage behind parsed trees: one arena per tree, owned by its root node, and the
// kit's own way of building nodes into it. Internal to the JSON kit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace varnell_core::json::detail {

// A bump allocator: blocks grow from 64 KiB to 4 MiB; a larger request gets a block of its
// own. Nothing is freed before the arena goes. One thread at a time.
class Arena {
 public:
  void* allocate(std::size_t bytes);
  // A copy of `text` in the arena, as a string node's text.
  NodeText text(std::string_view text);

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t block_size_ = std::size_t{64} << 10;
};

// A member while its object is still being built.
struct PendingMember {
  NodeText key{};
  std::uint32_t key_end = 0;
  NodeData value;
};

struct NodeAccess {
  static NodeData string(NodeText text, std::uint32_t end = 0);
  // A whole number: of type UInt unless it is negative, as every parser and copy gives it.
  static NodeData integer(std::int64_t value) {
    if (value >= 0) return unsigned_integer(static_cast<std::uint64_t>(value));
    NodeData n;
    n.type = NodeType::Int;
    n.int_value = value;
    return n;
  }
  static NodeData unsigned_integer(std::uint64_t value) {
    NodeData n;
    n.type = NodeType::UInt;
    n.uint_value = value;
    return n;
  }
  // Place `count` elements (or members) from `first` in the arena as one contiguous run and
  // return the container's fields.
  template <class It>
  static NodeData array(Arena& arena, It first, std::size_t count, std::uint32_t end);
  template <class It>
  static NodeData object(Arena& arena, It first, std::size_t count, std::uint32_t end);
  // The root of a tree: owns `arena` when it is a string, an array or an object.
  static Node adopt(const NodeData& root, std::unique_ptr<Arena> arena);
  // A deep copy of `node` whose strings and children live in `arena`.
  static NodeData copy_into(Arena& arena, const NodeData& node);
  static bool holds_storage(NodeType type) {
    return type == NodeType::String || type == NodeType::Array || type == NodeType::Object;
  }
  static Arena* arena_of(const Node& node) { return node.arena_; }
  static void release(Node& node) { node.arena_ = nullptr; }
  // The fields of an array or object whose `count` children start at `data`.
  static NodeData container(NodeType kind, const void* data, std::size_t count, std::uint32_t end) {
    NodeData n;
    n.type = kind;
    n.end = end;
    n.arena_ = nullptr;
    if (kind == NodeType::Array) {
      n.items.data_ = data;
      n.items.size_ = static_cast<std::uint32_t>(count);
      n.items.kind_ = kind;
    } else {
      n.members.data_ = data;
      n.members.size_ = static_cast<std::uint32_t>(count);
      n.members.kind_ = kind;
    }
    return n;
  }
  static NodeText make_text(const char* data, std::uint32_t size) {
    NodeText t{};
    t.data_ = data;
    t.size_ = size;
    t.kind_ = NodeType::String;
    return t;
  }
};

// What one parsed item adds to a tree, and each byte of its text (strings, keys).
struct TreeCosts {
  enum Item : std::uint8_t { kValue, kContainer, kString, kMember };
  std::size_t item[4];
  std::size_t per_text_byte;
};

// The node tree: a value is one node; a member adds the rest of its NodeMember; texts are
// copied into the arena.
inline constexpr TreeCosts kNodeCosts{{sizeof(Node), 0, 0, sizeof(NodeMember) - sizeof(Node)}, 1};

// The budget of one parse: what is held in memory at once, counted as it grows. The text
// itself stays beside its trees, so it counts from the start; when the caller builds a value
// tree from the node tree, both trees stand at the same time and both count. One total must
// stay within the limit.
class BudgetCounter {
 public:
  BudgetCounter(std::size_t text_size, const TreeBudget& budget, const TreeCosts* value_costs)
      : costs_{&kNodeCosts, value_costs}, spent_(text_size) {
    const std::size_t max = static_cast<std::size_t>(-1);
    limit_ = budget.per_text_byte != 0 && text_size > (max - budget.fixed) / budget.per_text_byte
                 ? max
                 : text_size * budget.per_text_byte + budget.fixed;
  }
  // False once the total passes the limit.
  bool spend(TreeCosts::Item item, std::size_t text_bytes) {
    std::size_t cost = 0;
    for (const TreeCosts* costs : costs_)
      if (costs != nullptr) cost += costs->item[item] + text_bytes * costs->per_text_byte;
    if (spent_ > limit_ || cost > limit_ - spent_) return false;
    spent_ += cost;
    return true;
  }
  // Whether a container of `children` may close: its children move out of the waiting
  // buffers into their final run while the buffers still hold them, so for a moment they
  // stand twice.
  bool fits_close(bool object, std::size_t children) const {
    std::size_t each = 0;
    for (const TreeCosts* costs : costs_)
      if (costs != nullptr)
        each += costs->item[TreeCosts::kValue] + (object ? costs->item[TreeCosts::kMember] : 0);
    return spent_ <= limit_ && (each == 0 || children <= (limit_ - spent_) / each);
  }

 private:
  std::size_t limit_ = 0;
  const TreeCosts* costs_[2];
  std::size_t spent_;
};

// parse_node, also keeping `value_costs` (when given) within the budget.
Result<Node, Error> parse_node_within(std::string_view text, const TreeBudget& budget,
                                      const TreeCosts* value_costs);

template <class It>
NodeData NodeAccess::array(Arena& arena, It first, std::size_t count, std::uint32_t end) {
  auto* items = static_cast<Node*>(arena.allocate(count * sizeof(Node)));
  for (std::size_t i = 0; i < count; ++i, ++first) new (items + i) Node(*first);
  return container(NodeType::Array, items, count, end);
}

template <class It>
NodeData NodeAccess::object(Arena& arena, It first, std::size_t count, std::uint32_t end) {
  auto* members = static_cast<NodeMember*>(arena.allocate(count * sizeof(NodeMember)));
  for (std::size_t i = 0; i < count; ++i, ++first) {
    auto* m = new (members + i) NodeMember();
    m->key = first->key;
    m->key_end = first->key_end;
    static_cast<NodeData&>(m->value) = first->value;
  }
  return container(NodeType::Object, members, count, end);
}

}  // namespace varnell_core::json::detail
