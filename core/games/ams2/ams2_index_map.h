#pragma once

// A map keyed by the game's 16-bit participant or vehicle index. The game numbers its cars
// from 0, so the first 64 keys live in a direct table (a lookup per car and frame costs no
// hashing); any other key goes to a hash map. At most 65,536 keys: bounded by the key type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace varnell_core::games::ams2 {

template <class V>
class Ams2IndexMap {
 public:
  // The value of `key`, or nullptr.
  const V* find(std::int16_t key) const {
    if (direct(key)) {
      const auto& slot = direct_[static_cast<std::size_t>(key)];
      return slot ? &*slot : nullptr;
    }
    const auto found = others_.find(key);
    return found == others_.end() ? nullptr : &found->second;
  }
  bool contains(std::int16_t key) const { return find(key) != nullptr; }
  const V& at(std::int16_t key) const {
    if (const V* value = find(key)) return *value;
    throw std::out_of_range("no such index");
  }

  // The value of `key`, value-initialised when it was absent.
  V& operator[](std::int16_t key) {
    if (!direct(key)) return others_[key];
    auto& slot = direct_[static_cast<std::size_t>(key)];
    if (!slot) slot.emplace();
    return *slot;
  }
  void erase(std::int16_t key) {
    if (direct(key))
      direct_[static_cast<std::size_t>(key)].reset();
    else
      others_.erase(key);
  }
  void clear() {
    for (auto& slot : direct_) slot.reset();
    others_.clear();
  }

  std::size_t size() const {
    std::size_t n = others_.size();
    for (const auto& slot : direct_) n += slot.has_value();
    return n;
  }
  bool empty() const { return size() == 0; }

  bool operator==(const Ams2IndexMap&) const = default;

 private:
  static constexpr std::size_t kDirect = 64;
  static bool direct(std::int16_t key) {
    return key >= 0 && static_cast<std::size_t>(key) < kDirect;
  }

  std::array<std::optional<V>, kDirect> direct_;
  std::unordered_map<std::int16_t, V> others_;
};

}  // namespace varnell_core::games::ams2
