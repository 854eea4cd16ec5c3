// varnell-devtools shell [--data-dir DIR] [--cache-dir DIR] [--start-demo GAME] [--feed HZ]
//                        [--max-ms MS] [--script FILE] [--update-config FILE]
//                        [--discord-endpoints FILE]
//
// The shell's core as the setup hook builds it (subscribers, newest-frame slot, peer link,
// overlay server, Discord state, engine host, the real engine on the real clock, the frame
// emitter, the game overlay), without a window toolkit: windows are in-process channels whose
// frames a thread acknowledges as the script says. The engine's network is the tool's in-memory
// one: nothing leaves the process. The Discord bot starts as the program's set-up starts it,
// from "discord.json" of the data directory (the token sealed under the user's configuration
// folder); its starts feed a command tap, or, with --discord-endpoints (the file
// `discord-fake` writes), run the real bot against that fake, on literal loopback only. See
// shell_script.h for the steps and the README for the lines printed.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/assets/page_asset.h"
#include "app/config/app_config.h"
#include "app/discord/discord_services.h"
#include "app/lib/close/close.h"
#include "app/lib/dataop/data_operation.h"
#include "app/lib/engine/handle_engine.h"
#include "app/lib/frames/frame_emitter.h"
#include "app/lib/host/app_engine_host.h"
#include "app/lib/host/update_query.h"
#include "app/lib/router/router.h"
#include "app/lib/runtime/runtime.h"
#include "app/lib/state/scripted_dialogs.h"
#include "app/lib/state/shell.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/overlay/game_overlay.h"
#include "app/updater/updater.h"
#include "app/updater/updater_settings.h"
#include "bridge/bridge.h"
#include "commands.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/command_tap.h"
#include "discord_endpoints_file.h"
#include "engine/events/engine_event.h"
#include "engine/loop/engine_thread.h"
#include "input_text.h"
#include "json/json.h"
#include "log/file_logger.h"
#include "log/log.h"
#include "number_option.h"
#include "output.h"
#include "platform/data_dir.h"
#include "shell_backup.h"
#include "shell_close.h"
#include "shell_overlay.h"
#include "shell_panes.h"
#include "shell_script.h"
#include "shell_windows.h"
#include "temp_folder.h"
#include "tool_network.h"
#include "util/uuid.h"

namespace varnell_devtools {
namespace {

namespace json = varnell_core::json;
namespace engine = varnell_core::engine;
namespace state = varnell_app::lib::state;
namespace host = varnell_app::lib::host;
namespace frames = varnell_app::lib::frames;
namespace router = varnell_app::lib::router;
namespace closing = varnell_app::lib::close;
namespace bot = varnell_discord::bot;
using namespace std::chrono_literals;

constexpr std::string_view kShellUsage =
    "usage: varnell-devtools shell [--data-dir DIR] [--cache-dir DIR] [--start-demo GAME] "
    "[--feed HZ] [--max-ms MS] [--script FILE] [--update-config FILE] [--discord-endpoints "
    "FILE]\n";
constexpr std::size_t kMaxShellScriptBytes = 16u << 20;

struct ShellOptions {
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> cache_dir;
  std::optional<std::string> start_demo;
  std::optional<double> feed_hz;
  std::uint64_t max_ms = 10'000;
  std::optional<std::string> script;
  std::optional<std::string> update_config;
  std::optional<std::string> discord_endpoints;
};

// Synthetic frames through the host's frame operation, seq from 1, at a steady rate.
class Feeder {
 public:
  Feeder(engine::host::EngineHost& host, double hz)
      : host_(host),
        step_(std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / hz))),
        thread_([this] { run(); }) {}
  ~Feeder() { stop(); }
  void stop() {
    if (stop_.exchange(true)) return;
    thread_.join();
  }
  std::uint64_t fed() const { return fed_; }

 private:
  void run() {
    varnell_core::normalized::Frame frame;
    frame.cap = 4;
    frame.source = 3;
    auto next = ShellClock::now();
    const auto start = next;
    while (!stop_) {
      frame.seq = fed_ + 1;
      frame.t = std::chrono::duration<double, std::milli>(ShellClock::now() - start).count();
      for (std::size_t i = 0; i < frame.v.size(); ++i)
        frame.v[i] = static_cast<double>(frame.seq % 1000) + static_cast<double>(i) * 0.25;
      host_.frame(frame);
      ++fed_;
      next += step_;
      std::this_thread::sleep_until(next);
    }
  }
  engine::host::EngineHost& host_;
  const ShellClock::duration step_;
  std::atomic<std::uint64_t> fed_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The shell's opener: opens nothing and prints {"opened":URL} for each address it is given.
class PrintingOpener final : public state::OpenerSeam {
 public:
  explicit PrintingOpener(LineOut& out) : out_(out) {}
  std::optional<std::string> open_address(const std::string& address) override {
    json::Writer w;
    out_.push(w.begin_object().key("opened").string(address).end_object().take());
    return std::nullopt;
  }

 private:
  LineOut& out_;
};

// Prints every play the Discord bot's command tap read, as the bot task would take it.
class DiscordWatch {
 public:
  DiscordWatch(varnell_discord::testing::CommandTap& tap, LineOut& out)
      : tap_(tap), out_(out), thread_([this] { run(); }) {}
  ~DiscordWatch() { stop(); }
  void stop() {
    if (stop_.exchange(true)) return;
    thread_.join();
    drain();
  }

 private:
  void run() {
    while (!stop_) {
      drain();
      std::this_thread::sleep_for(5ms);
    }
  }
  void drain() {
    for (const auto& play : varnell_discord::testing::take_discord_plays(tap_)) {
      json::Writer w;
      w.begin_object().key("discord").begin_array();
      for (const std::string& clip : play) w.string(clip);
      out_.push(w.end_array().end_object().take());
    }
  }
  varnell_discord::testing::CommandTap& tap_;
  LineOut& out_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int parse_options(Args args, ShellOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--data-dir" && has_value) {
      o.data_dir = args[++i];
    } else if (arg == "--cache-dir" && has_value) {
      o.cache_dir = args[++i];
    } else if (arg == "--start-demo" && has_value) {
      o.start_demo = args[++i];
    } else if (arg == "--feed" && has_value) {
      double hz = 0;
      if (!read_number_option<double>(args[++i], hz, 0.1, 10'000))
        return usage_error(kShellUsage, "--feed needs a rate from 0.1 to 10000 Hz\n");
      o.feed_hz = hz;
    } else if (arg == "--max-ms" && has_value) {
      if (!read_number_option<std::uint64_t>(args[++i], o.max_ms, 0, 86'400'000))
        return usage_error(kShellUsage, "--max-ms needs a whole number of ms\n");
    } else if (arg == "--script" && has_value) {
      o.script = args[++i];
    } else if (arg == "--update-config" && has_value) {
      o.update_config = args[++i];
    } else if (arg == "--discord-endpoints" && has_value) {
      o.discord_endpoints = args[++i];
    } else {
      return usage_error(kShellUsage, "unknown argument: " + std::string(arg) + "\n");
    }
  }
  return 0;
}

// The shell's services wired as the setup hook wires them.
struct ShellRig {
  ShellClock::time_point start = ShellClock::now();
  LineOut out;
  varnell_core::platform::MonotonicClock& clock = engine::loop::system_engine_clock();
  ToolNetwork network{clock};
  std::shared_ptr<state::Subscribers> subscribers = std::make_shared<state::Subscribers>();
  std::shared_ptr<varnell_core::normalized::LatestFrameSlot> slot =
      std::make_shared<varnell_core::normalized::LatestFrameSlot>();
  std::shared_ptr<state::FrameAck> ack = std::make_shared<state::FrameAck>();
  std::shared_ptr<host::AppEngineHost> engine_host;
  // The bot's starts feed this tap in place of the bot task: no network.
  std::shared_ptr<varnell_discord::testing::CommandTap> discord_tap =
      std::make_shared<varnell_discord::testing::CommandTap>();
  std::shared_ptr<varnell_app::lib::engine::HandleEngine>
      engine;  // the shell's, also for EngineEnd
  std::unique_ptr<state::Shell> shell;
  std::unique_ptr<frames::FrameEmitter> emitter;
  std::map<std::string, std::shared_ptr<WindowStats>> windows;  // by label, first subscribe first
  std::map<std::string, std::shared_ptr<ToolWindow>> channels;
  std::map<std::string, std::unique_ptr<ToolOverlayClient>> overlay_clients;
  std::mutex operation_mutex;
  std::optional<varnell_app::lib::dataop::DataOperation> operation;  // while one runs
  std::shared_ptr<varnell_app::updater::Updater> updater;
  std::vector<std::thread> background;  // the data operations' begins
  ToolWindowOps window_ops{out, start};
  std::shared_ptr<ToolWindowsSeam> panes =
      std::make_shared<ToolWindowsSeam>(window_ops, out, start);
  std::unique_ptr<closing::Closer> closer;
  std::shared_ptr<state::ScriptedDialogs> dialogs = std::make_shared<state::ScriptedDialogs>();
  AdvancedClock preview_clock;
  LastAnswers last_answers;
  // Last: stopped (and so destroyed) before the shell its tasks use.
  std::unique_ptr<varnell_app::lib::runtime::Runtime> runtime;

  std::int64_t ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(ShellClock::now() - start).count();
  }
};

// The build's update settings, or those of the `--update-config` file.
varnell_core::Result<varnell_app::updater::backend::UpdateSettings> update_settings(
    const ShellOptions& o) {
  VARNELL_ASSIGN_OR_RETURN(const auto config, varnell_app::config::load_app_config());
  auto settings = varnell_app::updater::build_update_settings(config);
  if (!o.update_config) return settings;
  VARNELL_ASSIGN_OR_RETURN(const std::string text, read_file_text(*o.update_config, 1u << 20));
  return varnell_app::updater::backend::read_update_config(text, std::move(settings));
}

// The updater as the program makes it, except that the process does not end: the installer's
// start and a restart are printed ({"updater":"exit","code":0}, {"updater":"restart"}).
std::shared_ptr<varnell_app::updater::Updater> make_updater(
    ShellRig& rig, varnell_app::updater::backend::UpdateSettings settings) {
  varnell_app::updater::UpdaterHooks hooks;
  hooks.exit_process = [&rig] { rig.out.push(R"({"updater":"exit","code":0})"); };
  hooks.restart = [&rig] {
    rig.out.push(R"({"updater":"restart"})");
    return std::string("varnell-devtools does not restart");
  };
  const auto config = varnell_app::config::load_app_config();
  return std::make_shared<varnell_app::updater::Updater>(
      config ? config->version : "0.0.0", std::move(settings),
      varnell_core::platform::steady_clock(), std::move(hooks));
}

varnell_core::Result<bool> build_rig(ShellRig& rig, const std::filesystem::path& dir,
                                     const std::filesystem::path& cache, const ShellOptions& o) {
  auto subscribers = rig.subscribers;
  auto remote = varnell_core::remote::new_remote_link(
      dir, [subscribers](std::string text) { state::shell_broadcast(*subscribers, text); },
      rig.slot, true);
  // Sharing binds on the loopback address only: the tool's codes carry 127.0.0.1 alone.
  remote->share_bind_address = "127.0.0.1";
  remote->engineer_bind_address = "127.0.0.1";
  remote->engine_event_kinds = varnell_core::engine::events::event_kind_texts();
  // The program's own links: the embedded pages and the request entry without the engine.
  auto overlay = varnell_core::overlay::new_overlay_server(
      // As the program's closures do, written here so the tool does not link the start-up and
      // with it the toolkit (every run of the tool would load GTK and WebKit).
      [](std::string_view path) -> std::optional<varnell_core::overlay::OverlayAsset> {
        auto asset = varnell_app::assets::resolve_page_asset(path);
        if (!asset) return std::nullopt;
        return varnell_core::overlay::OverlayAsset{
            std::vector<std::uint8_t>(asset->bytes.begin(), asset->bytes.end()),
            std::string(asset->mime)};
      },
      [dir](std::string_view method, const json::Value& params) {
        // Overlay clients cannot drive the engine: its commands are dropped.
        return varnell_core::bridge::bridge_call(method, params, dir,
                                                 [](varnell_core::engine::Command) {});
      },
      [] {});
  bot::BotOptions bot_options = varnell_discord::testing::tap_options(rig.discord_tap);
  if (o.discord_endpoints) {
    // The real bot, against the fake alone: nothing of it may leave loopback.
    varnell_discord::rest::forbid_non_loopback();
    VARNELL_ASSIGN_OR_RETURN(auto endpoints, read_discord_endpoints(*o.discord_endpoints));
    bot_options = bot::BotOptions{};
    bot_options.endpoints = std::move(endpoints);
  }
  auto discord = varnell_app::discord::start_discord_services(
      dir, [](std::string_view) { return std::optional<std::vector<std::uint8_t>>(); },
      std::move(bot_options),
      varnell_app::discord::secret::TokenSeal(varnell_core::platform::config_dir()));
  rig.engine_host = std::make_shared<host::AppEngineHost>(
      host::HostParts{overlay, discord, rig.subscribers, rig.slot, remote});

  engine::loop::EngineStart start;
  start.data_dir = dir;
  engine::loop::EngineEnvironment env;
  env.sockets = &rig.network;
  env.adapters = &rig.network;
  env.open_map = [](std::string_view) { return nullptr; };
  auto handle = engine::loop::spawn_engine(std::move(start), rig.engine_host, std::move(env));
  if (!handle) return varnell_core::fail(std::move(handle).error());
  varnell_core::remote::set_remote_engine_sender(*remote, handle->commands.clone());
  auto hook_sender = std::make_shared<std::pair<std::mutex, engine::loop::CommandSender>>();
  hook_sender->second = handle->commands.clone();
  varnell_core::overlay::overlay_server_set_handler(*overlay, [hook_sender] {
    std::lock_guard lock(hook_sender->first);
    hook_sender->second.send(engine::Command{engine::command::RequestSnapshot{}});
  });

  auto emitter = frames::FrameEmitter::start(
      frames::EmitterParts{rig.slot, overlay, rig.ack, rig.subscribers});
  if (!emitter) {
    engine::loop::shutdown_engine(*handle);
    return varnell_core::fail(std::move(emitter).error());
  }
  rig.emitter = std::move(*emitter);

  state::ShellParts parts;
  parts.data_dir = dir;
  parts.subscribers = rig.subscribers;
  parts.frame_slot = rig.ack;
  parts.remote = remote;
  parts.overlay = overlay;
  parts.discord = discord;
  rig.engine = std::make_shared<varnell_app::lib::engine::HandleEngine>(std::move(*handle));
  parts.engine = rig.engine;
  parts.updater = rig.updater;
  parts.dialogs = rig.dialogs;
  parts.opener = std::make_shared<PrintingOpener>(rig.out);
  parts.cache_root = cache;
  parts.backup_previews =
      std::make_shared<varnell_app::native::backup::previews::PreviewStore>(rig.preview_clock);
  parts.windows = rig.panes;
  parts.monitors = rig.panes;
  parts.game_overlay =
      std::make_shared<varnell_app::overlay::GameOverlay>(varnell_app::overlay::OverlaySeams{
          rig.panes, rig.panes, std::make_shared<RecordingShortcuts>(),
          std::make_shared<ToolTimers>(),
          [subscribers](const std::string& text) { state::shell_broadcast(*subscribers, text); }});
  // The build's deployment values, as the program hands them to its shell.
  VARNELL_ASSIGN_OR_RETURN(const auto config, varnell_app::config::load_app_config());
  parts.link_hosts = {
      config.makerHost,
      varnell_app::config::dataset_address(config.datasetHost, config.gt7DatasetPath),
      varnell_app::config::dataset_address(config.datasetHost, config.worldDatasetPath),
      config.onlineEndpoint};
  rig.shell = std::make_unique<state::Shell>(std::move(parts));
  if (rig.updater) rig.updater->attach(*rig.shell);
  auto runtime = varnell_app::lib::runtime::Runtime::start();
  if (!runtime) return varnell_core::fail(std::move(runtime).error());
  rig.runtime = std::move(*runtime);
  rig.closer.reset(
      new closing::Closer{rig.shell.get(), rig.window_ops, rig.emitter.get(), {}, {}, {}});
  rig.window_ops.set_closer(*rig.closer);
  return true;
}

// {"method":M,"params":P}: the arguments of the page's `request` command.
json::Value request_arguments(std::string_view method, json::Value params) {
  json::Value args = json::Value::object();
  args["method"] = std::string(method);
  args["params"] = std::move(params);
  return args;
}

std::shared_ptr<WindowStats>& window_stats(ShellRig& rig, const std::string& label) {
  auto& stats = rig.windows[label];
  if (!stats) stats = std::make_shared<WindowStats>();
  return stats;
}

std::string update_answer_json(bool enter, const host::UpdateState& s) {
  json::Writer w;
  w.begin_object().key("update_query").boolean(enter).key("answer");
  switch (s.block) {
    case host::UpdateBlock::Idle: w.string("idle"); break;
    case host::UpdateBlock::Session: w.string("session"); break;
    case host::UpdateBlock::Recording: w.string("recording"); break;
    case host::UpdateBlock::Error:
      w.begin_object().key("error").string(s.error).end_object();
      break;
  }
  return w.end_object().take();
}

// Runs one step; false after "quit".
bool run_shell_step(ShellRig& rig, const ShellStep& step) {
  state::Shell& shell = *rig.shell;
  bool go_on = true;
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, ShellStep::Subscribe>) {
          auto& stats = window_stats(rig, a.window);
          auto flushed = [&rig, label = a.window](std::uint64_t id, bool ok) {
            json::Value params = json::Value::object();
            params["requestId"] = id;
            params["ok"] = ok;
            router::handle_request(*rig.runtime, *rig.shell,
                                   request_arguments("flushed", std::move(params)), label,
                                   [](router::RequestAnswer) {});
          };
          auto channel = std::make_shared<ToolWindow>(a.window, a.ack, stats, *rig.ack, rig.out,
                                                      rig.start, std::move(flushed));
          rig.channels[a.window] = channel;
          rig.window_ops.open(a.window, channel);
          state::subscribe(shell, a.window, channel);
        } else if constexpr (std::is_same_v<T, ShellStep::Request>) {
          // In the background, as a page's request: its line comes when it is answered.
          const auto began = ShellClock::now();
          auto answered = [&rig, window = a.window, method = a.method, line = step.line,
                           began](router::RequestAnswer answer) {
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(ShellClock::now() - began);
            json::Writer w;
            w.begin_object().key("window").string(window).key("step").uinteger(line);
            w.key("request").string(method);
            answer ? w.key("answer").value(*answer) : w.key("error").string(answer.error());
            if (answer) rig.last_answers.remember(method, *answer);
            rig.out.push(w.key("us").integer(us.count()).end_object().take());
          };
          router::handle_request(*rig.runtime, shell,
                                 request_arguments(a.method, rig.last_answers.substitute(a.params)),
                                 a.window, std::move(answered));
        } else if constexpr (std::is_same_v<T, ShellStep::Flush>) {
          auto& stats = window_stats(rig, a.window);
          stats->flush_answer = a.answer;
          stats->flush_after_ms = a.after_ms;
        } else if constexpr (std::is_same_v<T, ShellStep::DataOpBegin>) {
          // In the background, as a backup job would run it on the blocking pool.
          auto answered = std::make_shared<std::atomic<bool>>(false);
          rig.background.emplace_back([&rig, line = step.line, answered] {
            json::Writer w;
            w.begin_object().key("dataop").string("begin").key("step").uinteger(line);
            auto operation = varnell_app::lib::dataop::begin_data_operation(*rig.shell);
            if (operation) {
              std::lock_guard lock(rig.operation_mutex);
              rig.operation.emplace(std::move(operation).value());
              w.key("answer").null();
            } else {
              w.key("error").string(operation.error());
            }
            answered->store(true);
            rig.out.push(w.end_object().take());
          });
          // Begins take the operation in script order, however late the machine runs their
          // threads: the next step waits until this one holds it or was refused. Its saves
          // and the engine's maintenance still run on in the background.
          while (!answered->load() && !shell.data_operation.load())
            std::this_thread::sleep_for(1ms);
        } else if constexpr (std::is_same_v<T, ShellStep::DataOpEnd>) {
          std::optional<varnell_app::lib::dataop::DataOperation> ending;
          {
            std::lock_guard lock(rig.operation_mutex);
            if (rig.operation) {
              ending.emplace(std::move(*rig.operation));
              rig.operation.reset();  // moved from: ends nothing
            }
          }
          if (ending && a.report) ending->set_restore_report(*a.report);
          const bool ran = ending.has_value();
          ending.reset();  // ends it
          json::Writer w;
          w.begin_object().key("dataop").string("end").key("step").uinteger(step.line);
          rig.out.push(w.key("ended").boolean(ran).end_object().take());
        } else if constexpr (std::is_same_v<T, ShellStep::Gone>) {
          if (auto it = rig.channels.find(a.window); it != rig.channels.end())
            it->second->set_gone();
        } else if constexpr (std::is_same_v<T, ShellStep::Overlay>) {
          auto& client = rig.overlay_clients[a.name];
          if (!client) client = std::make_unique<ToolOverlayClient>();
          varnell_core::overlay::overlay_hub_add(shell.overlay->hub, client->client());
          (*varnell_core::overlay::overlay_client_connected_handler(*shell.overlay))();
        } else if constexpr (std::is_same_v<T, ShellStep::Following>) {
          std::lock_guard lock(shell.remote->mode_mutex);  // its one writer's lock
          shell.remote->following = a.on;
        } else if constexpr (std::is_same_v<T, ShellStep::DiscordStart>) {
          {
            std::lock_guard lock(shell.discord->lang_mutex);
            shell.discord->lang = a.lang;
          }
          bot::start_discord_bot(*shell.discord->controller, "devtools");
        } else if constexpr (std::is_same_v<T, ShellStep::Host>) {
          host::AppEngineHost& h = *rig.engine_host;
          std::visit(
              [&](const auto& payload) {
                using P = std::decay_t<decltype(payload)>;
                namespace ev = engine::events;
                if constexpr (std::is_same_v<P, varnell_core::normalized::Frame>)
                  h.frame(payload);
                else if constexpr (std::is_same_v<P,
                                                  varnell_core::session::records::SessionSnapshot>)
                  h.session(payload);
                else if constexpr (std::is_same_v<P, ev::MetaChannels>)
                  h.meta(payload);
                else if constexpr (std::is_same_v<P, model::EngineStatus>)
                  h.status(payload);
                else if constexpr (std::is_same_v<P, ev::Notice>)
                  h.notice(payload);
                else if constexpr (std::is_same_v<P, std::vector<ev::TrackListEntry>>)
                  h.tracks(payload);
                else if constexpr (std::is_same_v<P, std::vector<varnell_core::model::CarStanding>>)
                  h.standings(payload);
                else
                  h.engineer(payload);
              },
              a.call);
        } else if constexpr (std::is_same_v<T, ShellStep::Forward>) {
          host::forward_engine_event(*rig.engine_host, a.text);
        } else if constexpr (std::is_same_v<T, ShellStep::EngineEnd>) {
          // The engine thread joins; the shell keeps its sender, whose sends then fail.
          rig.engine->join_keeping_sender();
        } else if constexpr (std::is_same_v<T, ShellStep::Close>) {
          closing::on_run_event(
              *rig.closer, closing::RunEvent{closing::RunEvent::Kind::CloseRequested, a.window});
        } else if constexpr (std::is_same_v<T, ShellStep::Dialog>) {
          rig.dialogs->queue_answer(a.path);
        } else if constexpr (std::is_same_v<T, ShellStep::Advance>) {
          rig.preview_clock.advance(a.ms);
        } else if constexpr (std::is_same_v<T, ShellStep::UpdateQuery>) {
          rig.out.push(
              update_answer_json(a.enter, host::query_engine_update_state(shell, a.enter)));
        } else {
          go_on = false;
        }
      },
      step.action);
  return go_on;
}

std::string end_line(ShellRig& rig, std::uint64_t fed) {
  json::Writer w;
  w.begin_object()
      .key("devtools")
      .string("end")
      .key("ms")
      .integer(rig.ms())
      .key("fed")
      .uinteger(fed);
  w.key("windows").begin_object();
  for (const auto& [label, stats] : rig.windows) {
    w.key(label)
        .begin_object()
        .key("frames")
        .uinteger(stats->frames)
        .key("acks")
        .uinteger(stats->acks);
    w.key("events").begin_object();
    std::lock_guard lock(stats->mutex);
    for (const auto& [kind, n] : stats->events) w.key(kind).uinteger(n);
    w.end_object().end_object();
  }
  w.end_object().key("overlay").begin_object();
  for (const auto& [name, client] : rig.overlay_clients)
    w.key(name)
        .begin_object()
        .key("frames")
        .uinteger(client->frames())
        .key("events")
        .uinteger(client->events())
        .end_object();
  return w.end_object().end_object().take();
}

}  // namespace

int run_shell(Args args) {
  ShellOptions o;
  if (const int code = parse_options(args, o); code != 0) return code;
  if (o.data_dir && !varnell_core::platform::usable_data_dir(*o.data_dir))
    return print_error(varnell_core::platform::kDataDirNotAbsolute);
  std::vector<ShellStep> steps;
  if (o.script) {
    const auto text = read_file_text(*o.script, kMaxShellScriptBytes);
    if (!text) return print_error(text.error());
    auto parsed = parse_shell_script(*text);
    if (!parsed) return print_error(parsed.error());
    steps = std::move(parsed).value();
  }
  TempFolder temp;
  auto folder = working_folder(o.data_dir, "varnell-shell-", temp);
  if (!folder) return print_error(folder.error());
  const std::filesystem::path dir = *folder;
  TempFolder cache_temp;
  auto cache = working_folder(o.cache_dir, "varnell-shell-cache-", cache_temp);
  if (!cache) return print_error(cache.error());

  auto settings = update_settings(o);
  if (!settings) return print_error(settings.error());
  // The shell's log: the file logger in the data directory, as the setup hook starts it (a
  // failure is ignored there too), with the close sequence's lines also kept to be printed
  // last.
  namespace logging = varnell_core::log;
  std::mutex log_mutex;
  std::vector<std::string> shell_log;
  auto file_sink = std::make_shared<logging::Sink>();
  if (o.data_dir && logging::init_logging(dir / "logs")) {
    *file_sink = logging::set_sink(logging::Sink([&, file_sink](const logging::Record& record) {
      if (record.target == "varnell_app_lib") {
        std::lock_guard lock(log_mutex);
        shell_log.push_back(record.message);
      }
      const logging::Sink& file = *file_sink;
      if (file && (!file.filter() || file.filter()(record.level, record.target))) file(record);
    }));
  }
  const auto restore_sink = [&] {
    if (*file_sink) logging::set_sink(*file_sink);
  };

  ShellRig rig;
  rig.updater = make_updater(rig, std::move(*settings));
  if (auto built = build_rig(rig, dir, *cache, o); !built) {
    restore_sink();
    return print_error(built.error());
  }
  state::Shell& shell = *rig.shell;
  DiscordWatch discord_watch(*rig.discord_tap, rig.out);

  std::string failure;
  if (o.start_demo) {
    json::Value params = json::Value::object();
    params["cmd"] = json::Value::object({{"type", "startDemo"}, {"game", *o.start_demo}});
    const auto outcome = varnell_core::bridge::bridge_call(
        "engine_command", params, dir, [&shell](engine::Command command) {
          state::send_engine_command(shell, std::move(command));
        });
    if (outcome.kind == varnell_core::bridge::BridgeOutcome::Kind::Error) failure = outcome.error;
  }
  std::unique_ptr<Feeder> feeder;
  if (failure.empty() && o.feed_hz) feeder = std::make_unique<Feeder>(*rig.engine_host, *o.feed_hz);

  // The event loop: the steps at their times, until the deadline, "quit", "exit", or the
  // last window gone.
  const auto deadline = rig.start + std::chrono::milliseconds(o.max_ms);
  bool ended = !failure.empty();
  for (const ShellStep& step : steps) {
    if (ended) break;
    if (step.at_ms) {
      const auto at = rig.start + std::chrono::milliseconds(*step.at_ms);
      if (rig.window_ops.wait_last_gone_until(std::min(at, deadline))) break;
    }
    if (ShellClock::now() >= deadline) break;
    ended = !run_shell_step(rig, step);
  }
  if (!ended) rig.window_ops.wait_last_gone_until(deadline);

  // Down as the shell goes at exit: the feed, then every save wait still under way ended (a
  // data operation's begin among them), a data operation still running ended with the run,
  // the overlay clients, then the run event Exit stops the services in their order.
  const std::uint64_t fed = feeder ? (feeder->stop(), feeder->fed()) : 0;
  shell.main_flush.new_flush_request();
  shell.pane_flush.new_flush_request();
  for (auto& begin : rig.background) begin.join();
  {
    std::lock_guard lock(rig.operation_mutex);
    rig.operation.reset();
  }
  rig.updater->wait_for_apply();
  for (auto& [name, client] : rig.overlay_clients) client->stop();
  discord_watch.stop();  // the plays queued so far printed before the bot stops
  closing::on_run_event(*rig.closer, closing::RunEvent{closing::RunEvent::Kind::Exit, {}});
  rig.runtime->stop();  // the requests still running answer first
  restore_sink();
  if (!failure.empty()) return print_error(failure);
  json::Writer w;
  w.begin_object().key("shutdown").begin_array();
  for (const std::string& service : rig.closer->stopped) w.string(service);
  rig.out.push(w.end_array().end_object().take());
  rig.out.push(end_line(rig, fed));
  for (const std::string& line : shell_log) {
    json::Writer log_line;
    rig.out.push(log_line.begin_object().key("log").string(line).end_object().take());
  }
  return 0;
}

}  // namespace varnell_devtools
