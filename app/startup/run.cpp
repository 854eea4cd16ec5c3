/*
 * Turns the command line into options, then builds the application, runs its GUI loop and shuts it
 * down. The inputs that can be refused early (configuration, data directory, update settings,
 * drive script) are read before the application exists, so a bad one ends the program without a
 * window. The system services then go into the application's state registry, where setup_app finds
 * them, and the shell and runtime it returns serve the page messages that arrive through the
 * bridge handler. Callbacks capture locals of run() by reference, so those locals must stay alive
 * until the loop has ended.
 */
#include "app/startup/run.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "app/config/app_config.h"
#include "app/desktop/desktop.h"
#include "app/desktop/desktop_seam.h"
#include "app/desktop/desktop_services.h"
#include "app/desktop/global_shortcuts.h"
#include "app/desktop/overlay_seams.h"
#include "app/desktop/window_state.h"
#include "app/device/device.h"
#include "app/lib/bridge/bridge_message.h"
#include "app/lib/close/close.h"
#include "app/lib/state/scripted_dialogs.h"
#include "app/overlay/game_overlay.h"
#include "app/startup/data_dir.h"
#include "app/startup/desktop_windows.h"
#include "app/startup/drive.h"
#include "app/startup/setup.h"
#include "app/updater/backend/update_settings.h"
#include "json/json.h"
#include "platform/data_dir.h"

namespace varnell_app::startup {

namespace desktop = varnell_app::desktop;
namespace json = core::json;
using Clock = std::chrono::steady_clock;

namespace {

// The text is the same in every build, so it names the check-build options even where
// read_run_options refuses them.
constexpr std::string_view kUsage =
    "usage: varnell [--data-dir DIR] [--demo [GAME]] [--screenshot FILE [--after MS]]"
    " [--drive FILE] [--update-config FILE] [--maker-host HOST]";

// The reason is a string_view that need not end in a null byte, so its length is passed as the
// precision. Answering 1 lets run() print and leave in one statement.
int build_failed(std::string_view reason) {
  std::fprintf(stderr, "%s: %.*s\n", kBuildFailed.data(), static_cast<int>(reason.size()),
               reason.data());
  return 1;
}

// Flushes after each line because stdout is block-buffered on a pipe, where a reader would
// otherwise wait for the JSON line.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Goes through bridge_call as an "engine_command" with JSON params instead of building the engine
// command by hand, so the bridge's own reading accepts or refuses the game. Returns the error's
// text, or nothing when the call did not answer with an error.
std::optional<std::string> start_demo(lib::state::Shell& shell, const std::string& game) {
  json::Value params = json::Value::object();
  params["cmd"] = json::Value::object({{"type", "startDemo"}, {"game", game}});
  const auto outcome = core::bridge::bridge_call(
      "engine_command", params, shell.data_dir, [&shell](core::engine::Command command) {
        lib::state::send_engine_command(shell, std::move(command));
      });
  if (outcome.kind == core::bridge::BridgeOutcome::Kind::Error) return outcome.error;
  return std::nullopt;
}

// Waits on a thread of its own, then runs `job` on the GUI thread.
class Delayed {
 public:
  // Blocks until each wait has run its full time, even if the loop ended earlier. The threads hold
  // a reference to the application, so this object must be destroyed before it.
  ~Delayed() {
    for (auto& t : threads_) t.join();
  }
  // Only the sleep happens on the new thread; the job itself is handed to app.post. The lambda is
  // mutable because moving the captured job out changes it.
  void after(desktop::Application& app, std::chrono::milliseconds wait, std::function<void()> job) {
    threads_.emplace_back([&app, wait, job = std::move(job)]() mutable {
      std::this_thread::sleep_for(wait);
      (void)app.post(std::move(job));
    });
  }

 private:
  std::vector<std::thread> threads_;
};

// The dialog, opener and notification services for the setup hook to hand the shell. A
// scripted run answers its dialogs from its own steps and never shows one.
void manage_system_services(desktop::Application& app, bool scripted, lib::state::LinkHosts hosts) {
  // Declared as the seam's type, not as ScriptedDialogs, because setup_app looks it up with
  // state<DialogSeam>().
  std::shared_ptr<lib::state::DialogSeam> dialogs;
  if (scripted)
    dialogs = std::make_shared<lib::state::ScriptedDialogs>();
  else
    dialogs = desktop::native_dialogs(app);
  app.states().manage(std::move(dialogs));
  app.states().manage(desktop::system_opener());
  app.states().manage(desktop::system_notifier());
  app.states().manage(std::make_shared<lib::state::LinkHosts>(std::move(hosts)));
}

}  // namespace

// Walks the arguments once, and an option that takes a value steps over it with ++i. An option
// whose value is missing because it comes last falls through to the usage error, and a repeated
// option keeps its last value.
core::Result<RunOptions> read_run_options(const std::vector<std::string_view>& args) {
  RunOptions o;
  const auto usage = [] { return core::fail(std::string(kUsage)); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--data-dir" && has_value) {
      o.data_dir = std::filesystem::path(args[++i]);
    } else if (arg == "--demo") {
      // The game is optional: "--demo --after 500" keeps "gt7" and leaves --after for the next
      // round, while "--demo abc" takes "abc".
      o.demo = "gt7";
      if (has_value && !args[i + 1].starts_with("--")) o.demo = std::string(args[++i]);
    } else if (arg == "--screenshot" && has_value) {
      o.screenshot = std::filesystem::path(args[++i]);
    } else if (arg == "--after" && has_value) {
      const std::string text(args[++i]);
      // Digits only and at most nine of them, so stoull can neither throw nor overflow: 999999999
      // is accepted, while "1000000000" and "-5" give the usage line.
      if (text.empty() || text.size() > 9 ||
          text.find_first_not_of("0123456789") != std::string::npos)
        return usage();
      o.after_ms = std::stoull(text);
    } else if (arg == "--drive" && has_value && varnell_app::config::build_check_hooks()) {
      // Without the check hooks this condition and the two below are false, so these options end
      // at the usage line like unknown ones.
      o.drive = std::filesystem::path(args[++i]);
    } else if (arg == "--update-config" && has_value && varnell_app::config::build_check_hooks()) {
      o.update_config = std::filesystem::path(args[++i]);
    } else if (arg == "--maker-host" && has_value && varnell_app::config::build_check_hooks()) {
      o.maker_host = std::string(args[++i]);
    } else {
      return usage();
    }
  }
  return o;
}

// Locals are destroyed in reverse order of declaration: the delayed threads are joined first, then
// the driver goes, then the closer and the services, and the application after all of these. Keep
// that order when adding a local that refers to another.
int run(const RunOptions& options) {
  const auto started = Clock::now();
  auto config = varnell_app::config::load_app_config();
  if (!config) return build_failed(config.error());
  // The main window is taken with windows.front() further down, which needs at least one entry.
  if (config->windows.empty()) return build_failed("no main window");

  std::filesystem::path data_dir;
  if (options.data_dir) {
    if (!core::platform::usable_data_dir(*options.data_dir))
      return build_failed(core::platform::kDataDirNotAbsolute);
    // The error_code overload does not throw and its result is dropped, so a directory that cannot
    // be made is not reported here.
    std::error_code ignored;
    std::filesystem::create_directories(*options.data_dir, ignored);
    data_dir = *options.data_dir;
  } else {
    // temp_directory_path can fail, for example when TMPDIR names no directory; /tmp then takes
    // its place.
    std::error_code no_temp;
    auto temp = std::filesystem::temp_directory_path(no_temp);
    if (no_temp) temp = "/tmp";
    auto resolved = resolve_data_dir(core::platform::data_dir(), temp);
    if (!resolved) return build_failed(resolved.error());
    data_dir = *resolved;
  }

  auto update_settings = read_update_settings(*config, options.update_config);
  if (!update_settings) return build_failed(update_settings.error());

  std::optional<DriveScript> drive;
  if (options.drive) {
    auto script = read_drive_script(*options.drive);
    if (!script) return build_failed(script.error());
    drive.emplace(std::move(script).value());
  }

  desktop::ApplicationOptions app_options;
  // Kept under the data directory, so --data-dir moves the web view's data along with the rest.
  app_options.web_data_dir = data_dir / "webview";
  app_options.csp = varnell_app::config::csp_header(*config, varnell_app::config::build_csp_mode());
  auto created = desktop::Application::create(std::move(app_options));
  if (!created) return build_failed(created.error());
  desktop::Application& app = **created;

  // The plugins in their order: the dialog, file system, opener and notification services
  // are the shell's own requests; then the device plugin; the updater comes with the setup
  // hook; the global shortcuts start with none registered; the window state is a seam.
  varnell_app::device::device_plugin_setup(app.states());
  // Has to run before setup_app, which reads these services back from the registry. A --maker-host
  // value replaces the configured host.
  manage_system_services(
      app, drive.has_value(),
      {options.maker_host.value_or(config->makerHost),
       varnell_app::config::dataset_address(config->datasetHost, config->gt7DatasetPath),
       varnell_app::config::dataset_address(config->datasetHost, config->worldDatasetPath),
       config->onlineEndpoint});
  // Its one handler is the game overlay's, which the setup hook makes below.
  desktop::GlobalShortcuts shortcuts([&app](const varnell_app::overlay::Shortcut& shortcut,
                                            varnell_app::overlay::ShortcutState event) {
    // Looked up at each event because the overlay does not exist yet when this handler is made; an
    // event before then is dropped.
    if (auto overlay = app.states().state<varnell_app::overlay::GameOverlay>())
      overlay->overlay_shortcut_handler(shortcut, event);
  });
  // Shared so that run() can still cancel the timers after the seams have been moved into
  // setup_app.
  auto overlay_timers = std::make_shared<desktop::DesktopTimers>();
  // The window-state service keeps every window's geometry for the next start.
  auto window_state = std::make_shared<desktop::WindowStateStore>(data_dir);
  app.set_window_state(window_state);
  auto window_seam = std::make_shared<desktop::DesktopWindowsSeam>(app);
  // Becomes true at the first capability pattern that matches this label; an empty list leaves it
  // false.
  window_seam->bridge = false;
  for (const std::string& pattern : config->capability.windows)
    window_seam->bridge =
        window_seam->bridge || varnell_app::config::window_label_matches(pattern, "pane-dashboard");
  WindowSeams seams{window_seam, std::make_shared<desktop::DesktopMonitorSource>(app),
                    [window_state] { return window_state->save(); },
                    std::make_shared<desktop::DesktopShortcuts>(app, shortcuts), overlay_timers};
  auto services = setup_app(app.states(), data_dir, *update_settings, std::move(seams));
  if (!services) return build_failed(services.error());
  lib::state::Shell& shell = *(*services)->shell;
  lib::runtime::Runtime& runtime = *(*services)->runtime;

  DesktopWindows windows(app, window_seam);
  lib::close::Closer closer{&shell, windows, (*services)->emitter.get(), {}, {}, {}};
  // The closer handles the request first, working on `windows`; the answer for that label is then
  // taken from the same object, so the two calls cannot change places.
  app.set_close_handler([&closer, &windows](const std::string& label) {
    lib::close::on_run_event(
        closer, lib::close::RunEvent{lib::close::RunEvent::Kind::CloseRequested, label});
    return windows.take_answer(label);
  });
  // Declared ahead of the bridge handler, which captures it by reference. It stays null without
  // --drive and until the driver is made below; meanwhile pages get their window's own channels.
  std::unique_ptr<Driver> driver;
  app.set_bridge_handler(
      [&](desktop::WebWindow& window, std::string text, desktop::BridgeReply reply) {
        lib::bridge::ChannelFor channel_for =
            [&window, &driver](std::int64_t id) -> std::shared_ptr<lib::state::EventChannel> {
          // Asked at each lookup, since a drive step can subscribe a window at any point in the
          // run.
          if (driver) {
            if (auto swapped = driver->channel_for(window.label())) return swapped;
          }
          return window.channel(id);
        };
        lib::bridge::dispatch_bridge_message(runtime, shell, window.label(), text, channel_for,
                                             std::move(reply));
      });

  const varnell_app::config::WindowConfig& main = config->windows.front();
  desktop::WindowOptions window_options;
  window_options.label = main.label;
  window_options.page = main.url;
  window_options.title = main.title;
  window_options.width = static_cast<int>(main.width);
  window_options.height = static_cast<int>(main.height);
  window_options.min_width = static_cast<int>(main.minWidth);
  window_options.min_height = static_cast<int>(main.minHeight);
  // The same pattern test as above, this time with the main window's own label.
  for (const std::string& pattern : config->capability.windows)
    window_options.bridge = window_options.bridge || varnell_app::config::window_label_matches(
                                                         pattern, window_options.label);
  auto opened = app.open_window(window_options);
  if (!opened) return build_failed(opened.error());
  app.restore_window_state(window_options.label);

  int code = 0;
  if (options.demo) {
    // A refused demo does not return from here: the code becomes 1, the checks of code == 0 skip
    // the screenshot and the drive, and the exit steps after the loop still follow.
    if (auto failed = start_demo(shell, *options.demo)) {
      std::fprintf(stderr, "%s\n", failed->c_str());
      code = 1;
      app.quit();
    }
  }

  Delayed delayed;
  if (options.screenshot && code == 0) {
    (*opened)->on_first_paint([&, file = *options.screenshot] {
      // Counted from the entry of run(), whereas --after counts from the first paint. With a paint
      // at 800 ms and the default of 2000, the picture is asked for at about 2800 ms and
      // firstPaintMs is 800.
      const auto first_paint =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      delayed.after(app, std::chrono::milliseconds(options.after_ms), [&, file, first_paint] {
        // Fetched again by label because the window may have closed during the wait; the program
        // then quits with the code unchanged.
        desktop::WebWindow* window = app.window(window_options.label);
        if (!window) return app.quit();
        window->screenshot(file, [&, file, first_paint](core::Result<std::pair<int, int>> shot) {
          if (!shot) {
            std::fprintf(stderr, "screenshot: %s\n", shot.error().c_str());
            code = 1;
          } else {
            json::Writer w;
            w.begin_object().key("screenshot").string(file.string());
            w.key("width").integer(shot->first).key("height").integer(shot->second);
            w.key("firstPaintMs").integer(first_paint.count()).end_object();
            print_line(w.take());
          }
          app.quit();  // the exit path: no page has to answer a flush
        });
      });
    });
  }
  if (drive && code == 0) {
    // Passing `started` makes a step's at_ms count from the entry of run(), not from the opening
    // of the window.
    driver = std::make_unique<Driver>(app, runtime, shell, std::move(*drive), started, print_line);
    driver->start();
  }

  app.run();
  // Can only raise the code to 1, so an earlier failure is kept. The driver finishes while the
  // shell and runtime it refers to are still there.
  if (driver && !driver->finish()) code = 1;
  lib::close::on_run_event(closer, lib::close::RunEvent{lib::close::RunEvent::Kind::Exit, {}});
  // Stopped only after the closer has handled Exit, with the services still alive.
  runtime.stop();
  overlay_timers->cancel_all();  // an edit mode's limit still waiting ends with the loop
  return code;
}

}  // namespace varnell_app::startup
