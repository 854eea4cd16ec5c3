#include "bridge/engine_requests.h"

#include <utility>

#include "bridge/params.h"
#include "bridge/request.h"
#include "engine/command/command.h"

namespace varnell_core::bridge {

namespace {

// `cmd` (missing counts as null) read as an engine command: handed by value to the command
// sink (an empty sink discards it) and answered null; else "invalid command: " and the
// reader's message, and nothing reaches the sink.
Result<json::Value> engine_command_request(const Request& request) {
  // The parameters arrive parsed (keys in byte order, a repeated key's last value kept), so
  // the command is read from that tree and not from the text it came from.
  const json::Value* cmd = param(request.params, "cmd");
  auto command = cmd ? json::read_value(*cmd, engine::command::parse_command)
                     : json::read_value(json::Value(nullptr), engine::command::parse_command);
  if (!command) return fail("invalid command: " + json::json_error_text(command.error()));
  if (request.command_sink) request.command_sink(std::move(command).value());
  return json::Value(nullptr);
}

constexpr Method kEngineMethods[] = {
    {"engine_command",
     engine_command_request,
     {.from_engineer = true, .paths = PathPolicy::EngineCommand}},
};

}  // namespace

std::span<const Method> engine_methods() { return kEngineMethods; }

}  // namespace varnell_core::bridge
