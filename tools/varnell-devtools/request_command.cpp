// varnell-devtools request METHOD [PARAMS-JSON | - | @FILE] [--log] [--data-dir DIR]
//
// PARAMS-JSON is the text itself, "-" reads it from standard input and "@FILE" from a file:
// the command line caps one argument at 128 KiB, far below what a refresh or an import
// carries. The request entry's own size guards apply to the text however it arrived.
//
// Calls the core request entry as the shell would, with a command sink that discards
// engine commands. The answer's JSON goes to stdout (exit 0); an error is "error: TEXT" on
// stderr (exit 1); a method the entry does not know is "unknown request: NAME" (exit 2).
// With --log the file logger is installed on the data directory's "logs" before the call,
// as the shell does at start-up, so the request's records land in "logs/gt7.log".
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "commands.h"
#include "data_dir_option.h"
#include "input_text.h"
#include "json/json.h"
#include "log/file_logger.h"
#include "output.h"
#include "platform/data_dir.h"

namespace varnell_devtools {
namespace {

constexpr std::string_view kRequestUsage =
    "usage: varnell-devtools request METHOD [PARAMS-JSON | - | @FILE] [--log] [--data-dir DIR]\n";

// Above the largest parameter the entry accepts (a 64 MiB session file, escaped in JSON),
// so the cap only stops a runaway input before it fills memory.
constexpr std::size_t kMaxParamsBytes = 256u << 20;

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
  bool log_to_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--data-dir") {
      if (i + 1 == args.size()) return request_usage_error("--data-dir needs a folder\n");
      data_dir = args[++i];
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
  auto outcome = varnell_core::bridge::bridge_call(*method, params, *dir, discard);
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
