// The engine command reader on any text: as the raw text of `read command`, as the parsed
// `cmd` of the request entry, and as the `settings` of a setSettings command in both forms
// (and on its own). A command that reads writes a form that reads back to the same command.
// A connectLive's address goes through the console address reader: an address or the
// refusal, and an address written as text reads back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "engine/command/command.h"
#include "engine/command/console_ip.h"
#include "json/json.h"
#include "model/engine_settings.h"

namespace json = varnell_core::json;
namespace engine = varnell_core::engine;
namespace model = varnell_core::model;

namespace {

void check_console_ip(const engine::Command& command) {
  const auto* live = std::get_if<engine::command::ConnectLive>(&command.body);
  if (!live || !live->ip) return;
  const auto ip = engine::command::parse_console_ip(*live->ip);
  if (!ip) return;
  if (!ip->is_v4()) std::abort();
  (void)engine::command::usable_console_address(*ip);
  if (engine::command::parse_console_ip(varnell_core::platform::ip_text(*ip)) != ip) std::abort();
}

// Reads `text` as a command; a command that reads must round-trip through its written form.
void read_and_round_trip(std::string_view text) {
  auto command = json::read_text(text, engine::command::parse_command);
  if (!command) return;
  check_console_ip(*command);
  const auto written = engine::command::command_json(*command);
  if (!written) std::abort();  // only JSON variants are read
  auto again = json::read_text(*written, engine::command::parse_command);
  if (!again || engine::command::command_json(*again) != *written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_and_round_trip(text);

  // The request entry reads `cmd` from parameters that arrive parsed.
  auto parsed = json::parse(text);
  if (parsed) {
    json::Value params = json::Value::object();
    params["cmd"] = *parsed;
    int sent = 0;
    const varnell_core::bridge::CommandSink sink = [&](engine::Command command) {
      ++sent;
      check_console_ip(command);
    };
    const auto outcome = varnell_core::bridge::bridge_call("engine_command", params, "/fuzz", sink);
    using Kind = varnell_core::bridge::BridgeOutcome::Kind;
    const bool accepted = outcome.kind == Kind::Value;
    if (sent != (accepted ? 1 : 0)) std::abort();
    if (!accepted && outcome.error.rfind("invalid command: ", 0) != 0) std::abort();
  }

  // Every setSettings form around the text.
  const std::string object = R"({"type":"setSettings","settings":)" + std::string(text) + "}";
  const std::string array = R"(["setSettings",)" + std::string(text) + "]";
  read_and_round_trip(object);
  read_and_round_trip(array);
  (void)json::read_text(text, model::deserialize_engine_settings);
  return 0;
}
