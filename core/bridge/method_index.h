#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge/request.h"

// The method index: every request name the entry knows with its handler, built at compile
// time and grouped by name length so that finding a method costs no allocation and no
// hashing (the length picks a handful of names, then whole names are compared).
namespace varnell_core::bridge {

struct Method {
  std::string_view name;  // snake_case, 3..31 bytes
  Handler handler;
};

inline constexpr std::size_t kMinMethodName = 3;
inline constexpr std::size_t kMaxMethodName = 31;

template <std::size_t N>
struct MethodIndex {
  std::array<Method, N> methods{};  // by length, then byte order
  std::array<std::uint16_t, kMaxMethodName + 2>
      first{};  // methods of length L: first[L]..first[L+1]

  constexpr const Method* find(std::string_view name) const {
    if (name.size() < kMinMethodName || name.size() > kMaxMethodName) return nullptr;
    for (std::size_t i = first[name.size()]; i < first[name.size() + 1]; ++i)
      if (methods[i].name == name) return &methods[i];
    return nullptr;
  }
};

constexpr std::size_t method_count(std::span<const std::span<const Method>> families) {
  std::size_t n = 0;
  for (auto family : families) n += family.size();
  return n;
}

// Joins the families' tables. A name out of the length range or given twice stops the
// build (a throw in constant evaluation). Handlers are not checked here: comparing a
// function pointer in a constant expression is refused by g++ under the sanitizers.
template <std::size_t N>
consteval MethodIndex<N> make_method_index(std::span<const std::span<const Method>> families) {
  MethodIndex<N> index;
  std::size_t n = 0;
  for (auto family : families)
    for (const Method& m : family) index.methods[n++] = m;
  if (n != N) throw "method count mismatch";
  std::sort(index.methods.begin(), index.methods.end(), [](const Method& a, const Method& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  for (std::size_t i = 0; i < N; ++i) {
    const auto& m = index.methods[i];
    if (m.name.size() < kMinMethodName || m.name.size() > kMaxMethodName)
      throw "request method name must have 3 to 31 bytes";
    if (i > 0 && index.methods[i - 1].name == m.name) throw "request method registered twice";
  }
  for (std::size_t length = 0, i = 0; length <= kMaxMethodName + 1; ++length) {
    while (i < N && index.methods[i].name.size() < length) ++i;
    index.first[length] = static_cast<std::uint16_t>(i);
  }
  return index;
}

// The method of that exact name (byte for byte), or nullptr.
const Method* find_method(std::string_view name);
// Every method of the index, by name length and then byte order.
std::span<const Method> all_methods();

// What bridge_call does once the method is found: the data directory check, the handler,
// and the catch of whatever it throws ("internal error: <what()>").
BridgeOutcome run_method(const Method& method, const json::Value& params,
                         const std::filesystem::path& data_dir, const CommandSink& command_sink);

}  // namespace varnell_core::bridge
