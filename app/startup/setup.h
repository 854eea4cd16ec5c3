#pragma once

// The setup hook: the composition root of the desktop program. On the GUI thread, once,
// before any window event: the data directory's log file, the ranking pause, the peer link,
// the overlay server, the Discord bot, the speech state, the engine thread "varnell-engine",
// the frame emitter "varnell-frames", the game overlay (also in the state registry), then the
// shell state. Every step handles its own
// failures; only a thread that cannot be made ends start-up.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/lib/frames/frame_emitter.h"
#include "app/lib/host/app_engine_host.h"
#include "app/lib/runtime/runtime.h"
#include "app/lib/state/shell.h"
#include "app/lib/states/state_registry.h"
#include "app/overlay/overlay_seams.h"
#include "base/result.h"
#include "discord/speech/discord_speech.h"

namespace varnell_app::updater {
class Updater;
namespace backend {
struct UpdateSettings;
}  // namespace backend
}  // namespace varnell_app::updater
namespace varnell_app::config {
struct AppConfig;
}  // namespace varnell_app::config

namespace varnell_app::startup {

namespace core = varnell_core;

inline constexpr std::string_view kLogTarget = "varnell_app_lib";
// The largest `--update-config` file read.
inline constexpr std::size_t kMaxUpdateConfigBytes = 1u << 20;
inline constexpr std::string_view kRankingPauseFailed =
    "Could not pause offline lap ranking capture at startup: ";

// What the setup hook made, kept by the application for the process's life (also in its
// state registry).
struct AppServices {
  std::shared_ptr<varnell_app::updater::Updater> updater;
  std::shared_ptr<lib::host::AppEngineHost> host;
  std::unique_ptr<lib::frames::FrameEmitter> emitter;
  std::unique_ptr<lib::state::Shell> shell;
  std::unique_ptr<lib::runtime::Runtime> runtime;
};

// What the window toolkit lends the shell: its windows, its monitors, the window-state
// service's save, the global shortcuts and the timers of the game overlay (each may be
// missing).
struct WindowSeams {
  std::shared_ptr<lib::state::WindowsSeam> windows;
  std::shared_ptr<lib::state::MonitorSource> monitors;
  std::function<core::Status<>()> save_windows_state;
  std::shared_ptr<varnell_app::overlay::ShortcutSeam> shortcuts;
  std::shared_ptr<varnell_app::overlay::TimerSeam> timers;
};

// Logging, the ranking pause and the services over `data_dir` (already resolved), the
// updater with `update_settings`. Fails only when the engine, the frame emitter or the
// runtime's threads cannot be made.
core::Result<std::shared_ptr<AppServices>> setup_app(
    varnell_app::lib::states::StateRegistry& states, const std::filesystem::path& data_dir,
    const varnell_app::updater::backend::UpdateSettings& update_settings, WindowSeams seams = {});

// The build's update settings, or those a check build's `--update-config` file (at most
// 1 MiB, a regular file) puts in their place; the file's fault as an error.
core::Result<varnell_app::updater::backend::UpdateSettings> read_update_settings(
    const varnell_app::config::AppConfig& config,
    const std::optional<std::filesystem::path>& update_config);

// Step 4 alone: opens "gt7.db" once and pauses every lap-ranking consent; one warning when
// that fails.
void pause_ranking_at_start(const std::filesystem::path& data_dir);

}  // namespace varnell_app::startup
