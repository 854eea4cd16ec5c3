// varnell-devtools ears --data-dir DIR [--model-url URL] [--model-sha256 HEX] [--script FILE]
//
// Max's hearing without the shell: the speech state over DIR's "models" folder (the model from
// URL, else the build's address), the Max request methods through the program's own rows of
// the request table, and the Discord listener. The script (FILE, else standard input) holds one
// JSON object a line:
//   {"method":M,"params":P}         prints {"answer":V,"method":M} or {"error":T,"method":M}
//   {"wait":"model","timeoutMs":MS} polls max_status every 50 ms while it is "downloading"
//                                   (at most MS, default 120000), prints {"wait":STATUS}
//   {"discord":WAV}                 hands the WAV to the Discord listener on a thread and
//                                   waits for it; prints {"discord":WAV} or with "error"
// Every engine command sent meanwhile prints {"command":{...}}; last comes
// {"contextLoads":N,"devtools":"end","recognitions":R}. A script line that is none of these
// is "error: line L: TEXT", exit 1; usage, exit 2.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/ears/discord_listener.h"
#include "app/ears/ears.h"
#include "app/ears/max_handlers.h"
#include "app/ears/speech_model_build.h"
#include "app/ears/whisper_recognizer.h"
#include "app/lib/requests/native_row.h"
#include "app/native/dispatch/request_table.h"
#include "app/native/engine_sender/engine_sender.h"
#include "codec/wav.h"
#include "commands.h"
#include "discord/bot/discord_bot.h"
#include "discord/speech/discord_speech.h"
#include "engine/command/command.h"
#include "input_text.h"
#include "json/json.h"
#include "output.h"
#include "util/channel.h"

namespace varnell_devtools {
namespace {

namespace ears = varnell_app::ears;
namespace native = varnell_app::native;
namespace json = varnell_core::json;
using json::Value;

constexpr std::string_view kEarsUsage =
    "usage: varnell-devtools ears --data-dir DIR [--model-url URL] [--model-sha256 HEX] "
    "[--script FILE]\n";
constexpr std::size_t kMaxEarsScriptBytes = 64u << 20;
constexpr std::size_t kMaxEarsWavBytes = 256u << 20;
constexpr std::int64_t kDefaultWaitMs = 120'000;

void print_json_line(const Value& value) {
  const std::string line = value.dump();
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::optional<std::vector<float>> wav_samples(const std::string& path, std::string& error) {
  const auto bytes = read_file_text(path, kMaxEarsWavBytes);
  if (!bytes) {
    error = bytes.error();
    return std::nullopt;
  }
  auto audio = varnell_core::codec::read_wav(
      {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!audio) {
    error = audio.error();
    return std::nullopt;
  }
  return std::move(audio->samples);
}

}  // namespace

int run_ears(Args args) {
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> script_path;
  ears::SpeechModelSource source{ears::kBuildSpeechModelUrl, ears::kBuildSpeechModelSha256};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (i + 1 >= args.size())
      return usage_error(kEarsUsage, "missing value: " + std::string(arg) + "\n");
    if (arg == "--data-dir") {
      data_dir = std::filesystem::path(args[++i]);
    } else if (arg == "--model-url") {
      source.url = args[++i];
    } else if (arg == "--model-sha256") {
      source.sha256 = args[++i];
    } else if (arg == "--script") {
      script_path = std::string(args[++i]);
    } else {
      return usage_error(kEarsUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!data_dir || !data_dir->is_absolute())
    return usage_error(kEarsUsage, "--data-dir must be an absolute folder\n");
  const auto script = script_path ? read_file_text(*script_path, kMaxEarsScriptBytes)
                                  : read_stream_text(stdin, kMaxEarsScriptBytes);
  if (!script) return print_error(script.error());

  // Named members rather than a structured binding: clang 14 cannot capture a binding.
  auto made = varnell_core::util::make_channel<varnell_core::engine::Command>();
  auto& channel = made.first;
  auto& commands = made.second;
  native::engine_sender::EngineSender engine(channel.clone());
  auto listener_sender = std::make_shared<native::engine_sender::EngineSender>(std::move(channel));
  auto speech =
      std::make_shared<ears::Ears>(*data_dir / "models", source, ears::whisper_recognizer());
  // The bot's listener slot, which the `discord` steps hand utterances through.
  const auto discord_bot = varnell_discord::bot::new_discord_bot(nullptr);
  varnell_discord::bot::set_speech_listener(
      *discord_bot, ears::discord_speech_listener(
                        speech, [listener_sender](varnell_core::engine::Command command) {
                          native::engine_sender::send_engine_command(*listener_sender,
                                                                     std::move(command));
                        }));
  varnell_app::lib::requests::MaxServices services{
      *speech, [&engine](varnell_core::engine::Command command) {
        native::engine_sender::send_engine_command(engine, std::move(command));
      }};

  const auto print_sent = [&commands] {
    while (auto command = commands.receive_until(std::chrono::steady_clock::now())) {
      const auto text = varnell_core::engine::command::command_json(*command);
      if (!text) continue;
      const auto parsed = json::parse(*text);
      if (!parsed) continue;
      Value line = Value::object();
      line["command"] = *parsed;
      print_json_line(line);
    }
  };

  std::size_t line_number = 0;
  std::string_view rest = *script;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++line_number;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object())
      return print_error(
          "line " + std::to_string(line_number) + ": " +
          (parsed ? std::string("not an object") : json::json_error_text(parsed.error())));
    const Value& step = *parsed;
    if (step.contains("method") && step.at("method").is_string()) {
      const std::string method = step.at("method").get<std::string>();
      const Value params = step.contains("params") ? step.at("params") : Value::object();
      // The program's own row: this tool answers the rows that run on Max's services.
      const auto* row = varnell_app::native::dispatch::find_request(method);
      Value line = Value::object();
      if (!row || !row->native || !row->native->max) {
        line["error"] = "unknown request: " + method;
      } else if (auto answer = row->native->max(services, params)) {
        line["answer"] = std::move(answer).value();
      } else {
        line["error"] = answer.error();
      }
      line["method"] = method;
      print_sent();  // what the method sent comes before its answer
      print_json_line(line);
    } else if (step.contains("wait") && step.at("wait") == Value("model")) {
      std::int64_t wait_ms = kDefaultWaitMs;
      if (step.contains("timeoutMs") && step.at("timeoutMs").is_number_integer())
        wait_ms = step.at("timeoutMs").get<std::int64_t>();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
      auto status = speech->status();
      while (status.model == "downloading" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = speech->status();
      }
      Value line = Value::object();
      line["wait"] = ears::max_status_json(status);
      print_json_line(line);
    } else if (step.contains("discord") && step.at("discord").is_string()) {
      const std::string wav = step.at("discord").get<std::string>();
      std::string error;
      Value line = Value::object();
      line["discord"] = wav;
      if (auto samples = wav_samples(wav, error)) {
        std::thread listening = varnell_discord::speech::hand_over_utterance(
            std::move(*samples),
            varnell_discord::bot::installed_speech_listener(*discord_bot).value_or(nullptr));
        if (listening.joinable()) listening.join();
      } else {
        line["error"] = error;
      }
      print_sent();
      print_json_line(line);
      continue;
    } else {
      return print_error("line " + std::to_string(line_number) +
                         ": expected \"method\", \"wait\" or \"discord\"");
    }
    print_sent();
  }
  print_sent();
  Value end = Value::object();
  end["contextLoads"] = speech->context_loads();
  end["devtools"] = "end";
  end["recognitions"] = speech->recognitions();
  print_json_line(end);
  return 0;
}

}  // namespace varnell_devtools
