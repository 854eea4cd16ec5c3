#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace varnell_core::engine {
// An engine command (built with the engine); the entry only hands it on.
struct Command;
}  // namespace varnell_core::engine

// The core's single request entry: a method name with JSON parameters in, a JSON answer,
// an error text or "not handled" out. Stateless and lock-free: any number of calls may run
// at once on different threads; each blocks its caller until the method is done.
namespace varnell_core::bridge {

// Where a parsed engine command goes; supplied by the caller (the shell's sink queues it
// on the engine's channel, callers that must not command the engine discard it). An empty
// sink discards. Called on the caller's thread, at most once per call.
using CommandSink = std::function<void(engine::Command)>;

struct BridgeOutcome {
  enum class Kind : unsigned char { Value, Error, NotHandled };

  Kind kind = Kind::NotHandled;
  json::Value value;  // Kind::Value; null is a normal answer
  std::string error;  // Kind::Error: a plain English sentence, passed on unchanged

  static BridgeOutcome answer(json::Value value) { return {Kind::Value, std::move(value), {}}; }
  static BridgeOutcome failure(std::string text) { return {Kind::Error, nullptr, std::move(text)}; }
  static BridgeOutcome not_handled() { return {}; }
};

// Answers one request. `params` is normally an object but may be any value; `data_dir`
// is the per-user data directory every file and the database of a method live below.
// A name of fewer than 3 or more than 31 bytes, or one the index does not know (compared
// byte for byte, case-sensitive), is `NotHandled` and nothing is done. A known method with
// an empty or relative `data_dir` fails with "data directory must be an absolute path".
// Whatever a handler throws becomes the error "internal error: <what()>"; nothing escapes.
BridgeOutcome bridge_call(std::string_view method, const json::Value& params,
                          const std::filesystem::path& data_dir, const CommandSink& command_sink);

}  // namespace varnell_core::bridge
