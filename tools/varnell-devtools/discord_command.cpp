// varnell-devtools discord [--tap] [--endpoints FILE] [--token-file FILE] [--data-dir DIR]
//                          [--clips DIR] --script FILE
//
// Drives one real Discord bot controller from outside. With --tap a start spawns the command
// tap in place of the bot task, so nothing connects anywhere; the plays the tap received are
// printed before the end line. --endpoints names the file `discord-fake` writes ({"rest",
// "gateway", "web", "ca": the CA's PEM file}); its addresses must be literal loopback ones,
// and without --tap a start or a check needs it: the tool never reaches Discord itself, and
// no request of it leaves loopback. The token is read from FILE (never from the command line)
// and the log goes to DIR/logs. The bot plays the embedded clips, or with --clips the files
// DIR/NAME.mp3 under the same name rule. The script holds one JSON object a line, each answered by
// one line with sorted keys:
//   {"start":true}                     {"start":null} or {"start":{"error":T}}
//   {"check":true}                     {"check":{"application":{"id":I,"name":N,"owner":O}}}
//                                      (ids as texts) or {"check":{"error":T}}
//   {"stop":true}                      {"stop":true}
//   {"status":true}                    {"status":{botName,channel,error,servers,state}}
//   {"waitState":S,"timeoutMs":N}      {"waitState":{"ms":T,"reached":B,"status":{…}}}
//   {"sleepMs":N}                      {"sleepMs":N}
//   {"play":NAME}                      {"play":NAME}
//   {"playList":[NAME,…]}              {"playList":[…]}
//   {"volume":V}                       {"volume":{"given":V,"stored":X}}
//   {"test":NAME}                      {"test":REPORT}, the voice test's report
//   {"listen":true}                    {"listen":true}; then each utterance of the owner
//                                      {"utterance":{"peakHz":F,"samples":N}} as it comes
//   {"threads":true}                   {"threads":[the process's thread names, sorted]}
// Then {"plays":[[…],…]} with --tap, and last {"devtools":"end","shutdownMs":N}, the
// controller's destruction timed. A bad line: "error: script line L: …", exit 1, before any
// step runs; usage, exit 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "commands.h"
#include "data_dir_option.h"
#include "discord/bot/bot_status.h"
#include "discord/bot/discord_bot.h"
#include "discord/rest/endpoints.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/command_tap.h"
#include "discord/voice/connection/bot_voice_connector.h"
#include "discord_clips.h"
#include "discord_endpoints_file.h"
#include "discord_listen_step.h"
#include "discord_voice_steps.h"
#include "input_text.h"
#include "json/json.h"
#include "log/file_logger.h"
#include "output.h"
#include "platform/data_dir.h"
#include "script_lines.h"

namespace varnell_devtools {
// Named, not anonymous: the tool is built in batches of sources, whose names would meet.
namespace discord_script {

namespace bot = varnell_discord::bot;
namespace json = varnell_core::json;
using json::Value;
using Clock = std::chrono::steady_clock;
using varnell_core::fail;

constexpr std::string_view kDiscordUsage =
    "usage: varnell-devtools discord [--tap] [--endpoints FILE] [--token-file FILE] [--data-dir "
    "DIR] [--clips DIR] --script FILE\n";
constexpr std::size_t kMaxScriptBytes = 1u << 20;
constexpr std::size_t kMaxTokenFileBytes = 64u << 10;
constexpr std::uint64_t kMaxWaitMs = 600'000;
constexpr auto kPollEvery = std::chrono::milliseconds(5);

struct Start {};
struct Check {};
struct StopStep {};
struct StatusStep {};
struct WaitState {
  std::string state;
  std::uint64_t timeout_ms = 0;
};
struct SleepStep {
  std::uint64_t ms = 0;
};
struct PlayStep {
  std::string clip;
};
struct PlayListStep {
  std::vector<std::string> clips;
};
struct VolumeStep {
  double given = 0;
};
struct ThreadsStep {};
struct TestStep {
  std::string clip;
};
struct ListenStep {};
using Step = std::variant<Start, Check, StopStep, StatusStep, WaitState, SleepStep, PlayStep,
                          PlayListStep, VolumeStep, ThreadsStep, TestStep, ListenStep>;

varnell_core::Result<Step> parse_step(const Value& v, std::size_t /*line*/) {
  if (!v.is_object() || v.size() == 0) return fail("expected a JSON object");
  const auto only = [&v](std::string_view key) { return v.size() == 1 && v.contains(key); };
  if (only("start") && v.at("start") == Value(true)) return Step(Start{});
  if (only("check") && v.at("check") == Value(true)) return Step(Check{});
  if (only("stop") && v.at("stop") == Value(true)) return Step(StopStep{});
  if (only("status") && v.at("status") == Value(true)) return Step(StatusStep{});
  if (only("threads") && v.at("threads") == Value(true)) return Step(ThreadsStep{});
  if (only("listen") && v.at("listen") == Value(true)) return Step(ListenStep{});
  if (v.contains("waitState")) {
    if (!v.at("waitState").is_string()) return fail("\"waitState\" must be a state text");
    WaitState wait{v.at("waitState").get<std::string>(), 5'000};
    if (v.contains("timeoutMs")) {
      const auto ms = whole_number(v.at("timeoutMs"));
      if (!ms || *ms > kMaxWaitMs) return fail("\"timeoutMs\" must be 0..600000");
      wait.timeout_ms = *ms;
    }
    if (v.size() != (v.contains("timeoutMs") ? 2U : 1U))
      return fail("\"waitState\" takes only \"timeoutMs\"");
    return Step(std::move(wait));
  }
  if (only("sleepMs")) {
    const auto ms = whole_number(v.at("sleepMs"));
    if (!ms || *ms > kMaxWaitMs) return fail("\"sleepMs\" must be 0..600000");
    return Step(SleepStep{*ms});
  }
  if (only("play") && v.at("play").is_string())
    return Step(PlayStep{v.at("play").get<std::string>()});
  if (only("playList") && v.at("playList").is_array()) {
    PlayListStep list;
    for (const Value& clip : v.at("playList")) {
      if (!clip.is_string()) return fail("\"playList\" must hold clip names");
      list.clips.push_back(clip.get<std::string>());
    }
    return Step(std::move(list));
  }
  if (only("test") && v.at("test").is_string())
    return Step(TestStep{v.at("test").get<std::string>()});
  if (only("volume")) {
    const auto given = json::number_of(v.at("volume"));
    if (!given) return fail("\"volume\" must be a number");
    return Step(VolumeStep{*given});
  }
  return fail(
      "expected one of \"start\", \"check\", \"stop\", \"status\", \"waitState\", \"sleepMs\", "
      "\"play\", "
      "\"playList\", \"volume\", \"threads\", \"test\", \"listen\"");
}

void print_json_line(const Value& value) {
  print_line(json::dump(value));
  std::fflush(stdout);
}

Value single(std::string_view key, Value value) {
  Value line = Value::object();
  line[std::string(key)] = std::move(value);
  return line;
}

// The names of this process's threads, sorted.
Value thread_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  Value out = Value::array();
  for (const std::string& name : names) out.push_back(name);
  return out;
}

Value plays_json(const varnell_discord::testing::Plays& plays) {
  Value out = Value::array();
  for (const auto& list : plays) {
    Value clips = Value::array();
    for (const std::string& clip : list) clips.push_back(clip);
    out.push_back(std::move(clips));
  }
  return out;
}

struct Rig {
  std::string token;
  std::shared_ptr<varnell_discord::testing::CommandTap> tap;  // --tap only
  std::shared_ptr<bot::DiscordBot> controller;
};

Value run_step(Rig& rig, const Step& step) {
  bot::DiscordBot& controller = *rig.controller;
  return std::visit(
      [&](const auto& s) -> Value {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Start>) {
          const auto error = bot::start_discord_bot(controller, rig.token);
          return single("start", error ? single("error", *error) : Value());
        } else if constexpr (std::is_same_v<T, Check>) {
          const auto checked = bot::validate_discord_token(controller, rig.token);
          if (!checked) return single("check", single("error", checked.error()));
          Value application = Value::object();
          application["id"] = std::to_string(checked->id);
          application["name"] = checked->name;
          application["owner"] = std::to_string(checked->owner_id);
          return single("check", single("application", std::move(application)));
        } else if constexpr (std::is_same_v<T, StopStep>) {
          bot::stop_discord_bot(controller);
          return single("stop", true);
        } else if constexpr (std::is_same_v<T, StatusStep>) {
          return single("status", bot::bot_status_json(bot::discord_status_copy(controller)));
        } else if constexpr (std::is_same_v<T, WaitState>) {
          const auto start = Clock::now();
          const auto deadline = start + std::chrono::milliseconds(s.timeout_ms);
          bot::BotStatus status = bot::discord_status_copy(controller);
          while (status.state != s.state && Clock::now() < deadline) {
            std::this_thread::sleep_for(kPollEvery);
            status = bot::discord_status_copy(controller);
          }
          const auto ms =
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
          Value answer = Value::object();
          answer["ms"] = static_cast<std::uint64_t>(ms.count());
          answer["reached"] = status.state == s.state;
          answer["status"] = bot::bot_status_json(status);
          return single("waitState", std::move(answer));
        } else if constexpr (std::is_same_v<T, SleepStep>) {
          std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
          return single("sleepMs", s.ms);
        } else if constexpr (std::is_same_v<T, PlayStep>) {
          bot::play_discord_clip(controller, s.clip);
          return single("play", s.clip);
        } else if constexpr (std::is_same_v<T, PlayListStep>) {
          bot::play_discord_clips(controller, s.clips);
          Value clips = Value::array();
          for (const std::string& clip : s.clips) clips.push_back(clip);
          return single("playList", std::move(clips));
        } else if constexpr (std::is_same_v<T, VolumeStep>) {
          bot::set_discord_volume(controller, static_cast<float>(s.given));
          Value answer = Value::object();
          answer["given"] = json::number(s.given);
          answer["stored"] = json::number(json::f32_value(bot::discord_volume(controller)));
          return single("volume", std::move(answer));
        } else if constexpr (std::is_same_v<T, TestStep>) {
          return run_discord_test_step(controller, s.clip);
        } else if constexpr (std::is_same_v<T, ListenStep>) {
          return run_discord_listen_step(controller);
        } else {
          return single("threads", thread_names());
        }
      },
      step);
}

}  // namespace discord_script

int run_discord(Args args) {
  using namespace discord_script;
  bool tap = false;
  std::optional<std::string> token_file;
  std::optional<std::string> endpoints_file;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> script_path;
  std::optional<std::filesystem::path> clips_dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--tap") {
      tap = true;
      continue;
    }
    if (i + 1 >= args.size())
      return usage_error(kDiscordUsage, "missing value: " + std::string(arg) + "\n");
    if (arg == "--token-file") {
      token_file = std::string(args[++i]);
    } else if (arg == "--endpoints") {
      endpoints_file = std::string(args[++i]);
    } else if (arg == "--data-dir") {
      data_dir = std::filesystem::path(args[++i]);
    } else if (arg == "--script") {
      script_path = std::string(args[++i]);
    } else if (arg == "--clips") {
      clips_dir = std::filesystem::path(args[++i]);
    } else {
      return usage_error(kDiscordUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!script_path) return usage_error(kDiscordUsage, "--script is needed\n");
  if (std::error_code ec; clips_dir && !std::filesystem::is_directory(*clips_dir, ec))
    return print_error("no folder " + clips_dir->string());
  const auto script = read_file_text(*script_path, kMaxScriptBytes);
  if (!script) return print_error(script.error());
  auto steps = parse_script_steps<Step>(*script, parse_step);
  if (!steps) return print_error(steps.error());
  // Nothing of this tool leaves loopback, whatever the endpoints say.
  varnell_discord::rest::forbid_non_loopback();
  bot::BotOptions options;
  if (endpoints_file) {
    auto endpoints = read_discord_endpoints(*endpoints_file);
    if (!endpoints) return print_error(endpoints.error());
    options.endpoints = std::move(*endpoints);
    // The bot's own voice connection, to the voice server the fake's gateway names.
    varnell_discord::voice::connection::VoiceConnectorOptions voice;
    voice.extra_ca = options.endpoints.extra_ca;
    voice.loopback_only = true;
    options.voice_connector = varnell_discord::voice::connection::make_bot_voice_connector(voice);
  } else {
    for (const Step& step : *steps)
      if (std::holds_alternative<Check>(step) || (!tap && std::holds_alternative<Start>(step)))
        return print_error("--endpoints is needed");
  }

  Rig rig;
  if (token_file) {
    auto token = read_file_text(*token_file, kMaxTokenFileBytes);
    if (!token) return print_error(token.error());
    rig.token = std::move(*token);
  }
  const auto dir = data_dir_option(data_dir);
  if (!dir) return print_error(varnell_core::platform::kDataDirNotAbsolute);
  // The program's log file, as the setup hook starts it: the task's warnings land there.
  (void)varnell_core::log::init_logging(varnell_core::log::logs_dir(*dir));

  if (tap) {
    rig.tap = std::make_shared<varnell_discord::testing::CommandTap>();
    bot::BotOptions tapped = varnell_discord::testing::tap_options(rig.tap);
    tapped.endpoints = options.endpoints;
    rig.controller = bot::new_discord_bot(discord_clip_resolver(clips_dir), std::move(tapped));
  } else {
    rig.controller = bot::new_discord_bot(discord_clip_resolver(clips_dir), std::move(options));
  }
  for (const Step& step : *steps) print_json_line(run_step(rig, step));
  if (rig.tap) print_json_line(single("plays", plays_json(take_discord_plays(*rig.tap))));

  const auto destroying = Clock::now();
  rig.controller.reset();
  const auto shutdown_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - destroying);
  Value end = Value::object();
  end["devtools"] = "end";
  end["shutdownMs"] = static_cast<std::uint64_t>(shutdown_ms.count());
  print_json_line(end);
  return 0;
}

}  // namespace varnell_devtools
