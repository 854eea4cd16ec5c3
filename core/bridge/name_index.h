#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// A table of request rows found by name: joined once from the families' tables and grouped
// by name length so that finding a row costs no allocation and no hashing (the length picks a
// handful of names, then whole names are compared). The core's method index and the shell's
// request table are both one; `Row` is any record with a `std::string_view name`.
namespace varnell_core::bridge {

inline constexpr std::size_t kMinMethodName = 3;
inline constexpr std::size_t kMaxMethodName = 31;

// Made by `join`; read-only afterwards, so any number of threads may search it.
template <class Row>
class NameIndex {
 public:
  // The row of that exact name (byte for byte), or nullptr.
  const Row* find(std::string_view name) const {
    if (name.size() < kMinMethodName || name.size() > kMaxMethodName) return nullptr;
    for (std::size_t i = first_[name.size()]; i < first_[name.size() + 1]; ++i)
      if (rows_[i].name == name) return &rows_[i];
    return nullptr;
  }
  // By name length, then byte order.
  std::span<const Row> methods() const { return rows_; }

  // Joins the families' tables, or names the first row the index cannot serve: "request
  // method name must have 3 to 31 bytes: <name>", "request method registered twice: <name>".
  // Handlers are not compared: two names may share one.
  static Result<NameIndex> join(std::span<const std::span<const Row>> families) {
    NameIndex index;
    for (auto family : families)
      index.rows_.insert(index.rows_.end(), family.begin(), family.end());
    std::sort(index.rows_.begin(), index.rows_.end(), [](const Row& a, const Row& b) {
      return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    for (std::size_t i = 0; i < index.rows_.size(); ++i) {
      const std::string_view name = index.rows_[i].name;
      if (name.size() < kMinMethodName || name.size() > kMaxMethodName)
        return fail("request method name must have 3 to 31 bytes: " + std::string(name));
      if (i > 0 && index.rows_[i - 1].name == name)
        return fail("request method registered twice: " + std::string(name));
    }
    for (std::size_t length = 0, i = 0; length < index.first_.size(); ++length) {
      while (i < index.rows_.size() && index.rows_[i].name.size() < length) ++i;
      index.first_[length] = static_cast<std::uint16_t>(i);
    }
    return index;
  }

 private:
  std::vector<Row> rows_;
  std::array<std::uint16_t, kMaxMethodName + 2> first_{};  // length L: first_[L]..first_[L+1]
};

}  // namespace varnell_core::bridge
