#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"
#include "bridge/bridge.h"
#include "bridge/name_index.h"
#include "bridge/request.h"

// The method index: every request name of the core with its handler and marks, joined once
// from the families' tables (bridge/name_index.h).
namespace varnell_core::bridge {

using MethodIndex = NameIndex<Method>;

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
