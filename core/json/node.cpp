// The parsed tree's storage: the arena, deep copies and the root's ownership.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

#include "json/json.h"
#include "json/node_arena.h"

namespace varnell_core::json {
namespace detail {

// Carves runs off the open block by moving `next_` forward. Sizes round up to a multiple of 8 (13
// becomes 16), so the next run starts 8-aligned too. A zero-byte request gives null, which is what
// an empty container keeps as its data.
void* Arena::allocate(std::size_t bytes) {
  bytes = (bytes + 7) & ~std::size_t{7};
  if (bytes == 0) return nullptr;
  if (bytes > left_) {
    constexpr std::size_t kMaxBlock = std::size_t{4} << 20;
    // `block_size_` is the size of the next block to open, so a fresh arena sends 40000 bytes,
    // above 32768, to a block of their own.
    if (bytes > block_size_ / 2) {
      // A run larger than half a block gets a block of its own; the current one stays open.
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
      return blocks_.back().get();
    }
    // The old block's unused tail is given up, but the block stays in `blocks_`, so earlier
    // pointers into it hold.
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block_size_));
    next_ = blocks_.back().get();
    left_ = block_size_;
    block_size_ = std::min(block_size_ * 2, kMaxBlock);
  }
  void* out = next_;
  next_ += bytes;
  left_ -= bytes;
  return out;
}

NodeText Arena::text(std::string_view text) {
  if (text.empty()) return NodeAccess::make_text(nullptr, 0);
  auto* out = static_cast<char*>(allocate(text.size()));
  std::memcpy(out, text.data(), text.size());
  return NodeAccess::make_text(out, static_cast<std::uint32_t>(text.size()));
}

NodeData NodeAccess::string(NodeText text, std::uint32_t end) {
  NodeData n;
  n.type = NodeType::String;
  n.end = end;
  n.arena_ = nullptr;
  n.text = text;
  return n;
}

// A scalar root needs no arena, so the arena is freed on return.
Node NodeAccess::adopt(const NodeData& root, std::unique_ptr<Arena> arena) {
  Node out(root);
  if (holds_storage(root.type)) out.arena_ = arena.release();
  return out;
}

NodeData NodeAccess::copy_into(Arena& arena, const NodeData& node) {
  switch (node.type) {
    case NodeType::String: return string(arena.text(node.text), node.end);
    case NodeType::Array: {
      std::vector<NodeData> items;
      // Copying a child allocates its own texts and runs, so the children wait here until they can
      // be placed as one contiguous run.
      items.reserve(node.items.size());
      for (const Node& item : node.items) items.push_back(copy_into(arena, item));
      return array(arena, items.begin(), items.size(), node.end);
    }
    case NodeType::Object: {
      std::vector<PendingMember> members;
      members.reserve(node.members.size());
      for (const NodeMember& m : node.members)
        members.push_back({arena.text(m.key), m.key_end, copy_into(arena, m.value)});
      return object(arena, members.begin(), members.size(), node.end);
    }
    default: return node;
  }
}

}  // namespace detail

namespace {

using detail::NodeAccess;

Node deep_copy(const Node& other) {
  if (!NodeAccess::holds_storage(other.type)) return Node(other);
  auto arena = std::make_unique<detail::Arena>();
  const detail::NodeData copy = NodeAccess::copy_into(*arena, other);
  return NodeAccess::adopt(copy, std::move(arena));
}

}  // namespace

Node::Node(const Node& other) : detail::NodeData(other) {
  if (!NodeAccess::holds_storage(type)) return;
  arena_ = nullptr;  // until the copy owns its own
  auto arena = std::make_unique<detail::Arena>();
  // This assignment overwrites `arena_` with null, so ownership is taken only afterwards; until
  // then the unique_ptr frees the arena if the copy throws.
  static_cast<detail::NodeData&>(*this) = NodeAccess::copy_into(*arena, other);
  arena_ = arena.release();
}

Node::Node(Node&& other) : detail::NodeData(other) {
  if (!NodeAccess::holds_storage(type)) return;
  const bool childless = other.text.empty() && other.items.empty() && other.members.empty();
  if (other.arena_ != nullptr || childless) {
    // A root (or a childless value): its arena, if any, changes hands.
    other.arena_ = nullptr;
    other.type = Type::Null;
    other.text = {};
    return;
  }
  // A node inside a tree: the tree keeps its storage, this one gets a copy.
  arena_ = nullptr;
  *this = deep_copy(other);
}

// Taking `other` by value means any copying is done before the swap; the old contents are freed
// with the parameter.
Node& Node::operator=(Node other) noexcept {
  std::swap(static_cast<detail::NodeData&>(*this), static_cast<detail::NodeData&>(other));
  return *this;
}

Node::~Node() {
  // Nodes inside a tree have a null `arena_`, so only the root frees the storage.
  if (NodeAccess::holds_storage(type)) delete arena_;
}

std::ostream& operator<<(std::ostream& out, const NodeText& t) { return out << t.view(); }

// Searches from the back, so the last duplicate wins: in {"a":1,"a":2}, "a" finds 2. Null when the
// key is absent.
const Node* Node::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

}  // namespace varnell_core::json
