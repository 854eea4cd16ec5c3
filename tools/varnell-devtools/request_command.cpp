// varnell-devtools request METHOD [PARAMS-JSON | - | @FILE] [--log] [--data-dir DIR]
//                          [--discord-endpoints FILE]
//
// PARAMS-JSON is the text itself, "-" reads it from standard input and "@FILE" from a file:
// the command line caps one argument at 128 KiB, far below what a refresh or an import
// carries. The request entry's own size guards apply to the text however it arrived.
//
// Looks METHOD up in the program's request table, as the shell does, and runs its row: a core
// row through the core request entry, with a command sink that discards engine commands; a
// Max row (`max_status`, `max_prepare`, `max_config`, `max_audio`) over a speech state of its
// own on DIR's "models" (the build's model), engine commands discarded; a Discord row
// ("discord_…") over the Discord state the program starts from DIR's "discord.json" (the
// token sealed under the user's configuration folder), its bot's Discord the fake that
// `discord-fake` describes in FILE, or, without it, nothing: no request of it leaves
// loopback; the opener opens nothing and prints {"opened":URL} first. The answer's JSON goes
// to stdout (exit 0); an error is "error: TEXT" on stderr (exit 1); a name no row holds, or a
// row of the shell's windows, dialogs, updater or peer link that this tool has none of, is
// "unknown request: NAME" (exit 2). `max_prepare` waits for the download it starts.
// With --log the file logger is installed on the data directory's "logs" before the call,
// as the shell does at start-up, so the request's records land in "logs/gt7.log".
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/discord/discord_methods.h"
#include "app/discord/discord_services.h"
#include "app/ears/ears.h"
#include "app/ears/speech_model_build.h"
#include "app/ears/whisper_recognizer.h"
#include "app/lib/requests/native_row.h"
#include "app/native/dispatch/request_table.h"
#include "bridge/bridge.h"
#include "bridge/method_index.h"
#include "commands.h"
#include "data_dir_option.h"
#include "discord/rest/rest_get.h"
#include "discord_endpoints_file.h"
#include "engine/command/command.h"
#include "input_text.h"
#include "json/json.h"
#include "log/file_logger.h"
#include "output.h"
#include "platform/data_dir.h"

namespace varnell_devtools {
namespace {

constexpr std::string_view kRequestUsage =
    "usage: varnell-devtools request METHOD [PARAMS-JSON | - | @FILE] [--log] [--data-dir DIR] "
    "[--discord-endpoints FILE]\n";

// Above the largest parameter the entry accepts (a 64 MiB session file, escaped in JSON),
// so the cap only stops a runaway input before it fills memory.
constexpr std::size_t kMaxParamsBytes = 256u << 20;

// A Max row with the tool's own services: a speech state over DIR's "models", no Discord bot.
varnell_core::bridge::BridgeOutcome run_max_row(const varnell_app::lib::requests::NativeRow& row,
                                                const varnell_core::json::Value& params,
                                                const std::filesystem::path& dir) {
  namespace ears = varnell_app::ears;
  ears::Ears speech(
      dir / "models",
      ears::SpeechModelSource{ears::kBuildSpeechModelUrl, ears::kBuildSpeechModelSha256},
      ears::whisper_recognizer());
  varnell_app::lib::requests::MaxServices services{speech, [](varnell_core::engine::Command) {}};
  auto answer = row.max(services, params);
  if (!answer) return varnell_core::bridge::BridgeOutcome::failure(std::move(answer).error());
  return varnell_core::bridge::BridgeOutcome::answer(std::move(answer).value());
}

// A Discord row over the state the program's start-up makes of `dir`, the bot's Discord the
// fake of `endpoints_file` (none: a closed door, since nothing may leave loopback).
varnell_core::bridge::BridgeOutcome run_discord_row(
    std::string_view method, const varnell_core::json::Value& params,
    const std::filesystem::path& dir, const std::optional<std::string>& endpoints_file) {
  using varnell_core::bridge::BridgeOutcome;
  varnell_discord::rest::forbid_non_loopback();
  varnell_discord::bot::BotOptions options;
  if (endpoints_file) {
    auto endpoints = read_discord_endpoints(*endpoints_file);
    if (!endpoints) return BridgeOutcome::failure(std::move(endpoints).error());
    options.endpoints = std::move(*endpoints);
  }
  auto state = varnell_app::discord::start_discord_services(
      dir, nullptr, std::move(options),
      varnell_app::discord::secret::TokenSeal(varnell_core::platform::config_dir()));
  const varnell_app::discord::OpenInBrowser print_opened =
      [](const std::string& url) -> std::optional<std::string> {
    varnell_core::json::Value line = varnell_core::json::Value::object();
    line["opened"] = url;
    print_line(varnell_core::json::dump(line));
    return std::nullopt;
  };
  auto answer = varnell_app::discord::discord_dispatch(*state, print_opened, method, params);
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

int request_usage_error(std::string_view text) {
  return varnell_devtools::usage_error(kRequestUsage, text);
}

// The parameters' text as given: inline, "-" for standard input, "@FILE" for a file.
varnell_core::Result<std::string> params_source_text(std::string_view arg) {
  if (arg == "-") return read_stream_text(stdin, kMaxParamsBytes);
  if (arg.starts_with('@')) return read_file_text(std::string(arg.substr(1)), kMaxParamsBytes);
  return std::string(arg);
}

}  // namespace

int run_request(Args args) {
  std::optional<std::string_view> method, params_text;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> discord_endpoints;
  bool log_to_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--data-dir") {
      if (i + 1 == args.size()) return request_usage_error("--data-dir needs a folder\n");
      data_dir = args[++i];
    } else if (arg == "--discord-endpoints") {
      if (i + 1 == args.size()) return request_usage_error("--discord-endpoints needs a file\n");
      discord_endpoints = std::string(args[++i]);
    } else if (arg == "--log") {
      log_to_file = true;
    } else if (!method) {
      method = arg;
    } else if (!params_text) {
      params_text = arg;
    } else {
      return request_usage_error("too many arguments\n");
    }
  }
  if (!method) return request_usage_error("");

  varnell_core::json::Value params = varnell_core::json::Value::object();
  if (params_text) {
    const auto text = params_source_text(*params_text);
    if (!text) return print_error(text.error());
    auto parsed = varnell_core::json::parse(*text);
    if (!parsed) return print_error(varnell_core::json::json_error_text(parsed.error()));
    params = std::move(parsed).value();
  }

  const auto dir = data_dir_option(data_dir);
  if (!dir) return print_error(varnell_core::platform::kDataDirNotAbsolute);

  // As in the shell, a logs folder that cannot be made leaves the request to run unlogged.
  if (log_to_file) (void)varnell_core::log::init_logging(varnell_core::log::logs_dir(*dir));

  // An empty sink discards commands: this tool never runs an engine.
  const varnell_core::bridge::CommandSink discard;
  const auto* row = varnell_app::native::dispatch::find_request(*method);
  varnell_core::bridge::BridgeOutcome outcome;
  if (row && row->core)
    outcome = varnell_core::bridge::run_method(*row->core, params, *dir, discard);
  else if (row && row->native->max)
    outcome = run_max_row(*row->native, params, *dir);
  else if (row && row->family == "discord")
    outcome = run_discord_row(*method, params, *dir, discord_endpoints);
  using Kind = varnell_core::bridge::BridgeOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Value: {
      const std::string text = varnell_core::json::dump(outcome.value) + "\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    case Kind::Error: return print_error(outcome.error);
    case Kind::NotHandled:
      std::fprintf(stderr, "unknown request: %.*s\n", static_cast<int>(method->size()),
                   method->data());
      return 2;
  }
  return 1;
}

}  // namespace varnell_devtools
