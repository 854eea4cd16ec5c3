#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/bridge.h"
#include "bridge/request.h"

// The method index: every request name the entry knows with its handler, joined once from
// the families' tables and grouped by name length so that finding a method costs no
// allocation and no hashing (the length picks a handful of names, then whole names are
// compared).
namespace varnell_core::bridge {

inline constexpr std::size_t kMinMethodName = 3;
inline constexpr std::size_t kMaxMethodName = 31;

// Made by make_method_index; read-only afterwards, so any number of threads may search it.
class MethodIndex {
 public:
  // The method of that exact name (byte for byte), or nullptr.
  const Method* find(std::string_view name) const {
    if (name.size() < kMinMethodName || name.size() > kMaxMethodName) return nullptr;
    for (std::size_t i = first_[name.size()]; i < first_[name.size() + 1]; ++i)
      if (methods_[i].name == name) return &methods_[i];
    return nullptr;
  }
  // By name length, then byte order.
  std::span<const Method> methods() const { return methods_; }

 private:
  friend Result<MethodIndex> make_method_index(std::span<const std::span<const Method>> families);

  std::vector<Method> methods_;
  std::array<std::uint16_t, kMaxMethodName + 2> first_{};  // length L: first_[L]..first_[L+1]
};

// Joins the families' tables, or names the first row the index cannot serve: "request
// method name must have 3 to 31 bytes: <name>", "request method registered twice: <name>".
// Handlers are not compared: two names may share one.
Result<MethodIndex> make_method_index(std::span<const std::span<const Method>> families);

// Every family's table, in the order method_index.cpp lists them.
std::span<const std::span<const Method>> method_families();

// The method of that exact name (byte for byte), or nullptr. The first call joins the
// families and stops the program with the index's error when their tables cannot be joined
// (a programmer's error that a test of every family catches first).
const Method* find_method(std::string_view name);
// Every method of the index, by name length and then byte order.
std::span<const Method> all_methods();

// What bridge_call does once the method is found: the data directory check, the handler,
// and the catch of whatever it throws ("internal error: <what()>").
BridgeOutcome run_method(const Method& method, const json::Value& params,
                         const std::filesystem::path& data_dir, const CommandSink& command_sink);

}  // namespace varnell_core::bridge
