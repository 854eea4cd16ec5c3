#pragma once

// The desktop shell's shared state: one `Shell`, built once by the setup hook after the
// engine and the services it holds have started, never replaced, read by every command
// handler, the run-event callback, the request workers, the blocking jobs and the close
// threads until the process ends.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/discord/discord_state.h"
#include "app/lib/state/dialog_seam.h"
#include "app/lib/state/ears_seam.h"
#include "app/lib/state/engine_seam.h"
#include "app/lib/state/event_channel.h"
#include "app/lib/state/file_access.h"
#include "app/lib/state/flush_waiter.h"
#include "app/lib/state/frame_ack.h"
#include "app/lib/state/link_seams.h"
#include "app/lib/state/previews_seam.h"
#include "app/lib/state/subscribers.h"
#include "app/lib/state/updater_seam.h"
#include "app/lib/state/windows_seam.h"
#include "engine/command/command.h"
#include "gate/app_data_gate.h"
#include "overlay/overlay_server.h"
#include "remote/remote_link.h"

// The device plugin's state (app/device/), kept for the device methods.
namespace varnell_app::device {
struct Device;
}  // namespace varnell_app::device
// The game overlay window (app/overlay/), kept for the overlay window's methods.
namespace varnell_app::overlay {
class GameOverlay;
}  // namespace varnell_app::overlay

namespace varnell_app::lib::state {

namespace core = varnell_core;

// What the setup hook hands over; every shared part is set.
struct ShellParts {
  std::filesystem::path data_dir;
  SharedSubscribers subscribers;
  std::shared_ptr<FrameAck> frame_slot;
  std::shared_ptr<core::remote::RemoteLink> remote;
  core::overlay::SharedOverlayServer overlay;
  std::shared_ptr<varnell_app::discord::DiscordState> discord;
  std::shared_ptr<ears::Ears> ears;      // none until the speech state is wired
  std::shared_ptr<EngineSeam> engine;    // none: every command is dropped
  std::shared_ptr<UpdaterSeam> updater;  // none: "updater_…" requests are unknown
  std::shared_ptr<const varnell_app::device::Device> device;  // none: device methods unknown
  std::shared_ptr<DialogSeam> dialogs;     // none: every dialog counts as cancelled
  std::shared_ptr<OpenerSeam> opener;      // none: nothing is opened ("no opener")
  std::shared_ptr<NotifierSeam> notifier;  // none: notifications fail ("no notifier")
  LinkHosts link_hosts;
  std::shared_ptr<WindowsSeam> windows;           // none: the window methods answer "no window"
  std::shared_ptr<MonitorSource> monitors;        // none: no monitor is known
  std::filesystem::path cache_root;               // not absolute: no staging folder can be made
  std::shared_ptr<PreviewsSeam> backup_previews;  // none: no backup preview is kept
  // None: the overlay window's methods answer "unknown request: …".
  std::shared_ptr<varnell_app::overlay::GameOverlay> game_overlay;
};

struct Shell {
  explicit Shell(ShellParts parts);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  const std::filesystem::path data_dir;
  const SharedSubscribers subscribers;
  const std::shared_ptr<FrameAck> frame_slot;
  FlushWaiter main_flush;  // the main window's
  FlushWaiter pane_flush;  // every other window's (panes and overlay windows)
  const std::shared_ptr<core::remote::RemoteLink> remote;
  // The app-data write gate of the process: every request's permit, the data operations'
  // exclusive hold (app/lib/dataop).
  const std::shared_ptr<core::gate::AppDataGate> app_data_gate = core::gate::AppDataGate::create();
  const core::overlay::SharedOverlayServer overlay;
  const std::shared_ptr<varnell_app::discord::DiscordState> discord;
  const std::shared_ptr<ears::Ears> ears;
  const std::shared_ptr<UpdaterSeam> updater;
  const std::shared_ptr<const varnell_app::device::Device> device;
  const std::shared_ptr<DialogSeam> dialogs;
  const std::shared_ptr<OpenerSeam> opener;
  const std::shared_ptr<NotifierSeam> notifier;
  const LinkHosts link_hosts;
  const std::shared_ptr<WindowsSeam> windows;
  const std::shared_ptr<MonitorSource> monitors;
  const std::shared_ptr<EngineSeam> engine;
  FileAccess file_access;
  // The per-user cache directory holding the backup staging folders (see platform::cache_dir).
  const std::filesystem::path cache_root;
  const std::shared_ptr<PreviewsSeam> backup_previews;
  const std::shared_ptr<varnell_app::overlay::GameOverlay> game_overlay;

  // Sequentially consistent; set and cleared by data operations and the close sequence,
  // read by the updater.
  std::atomic<bool> data_operation{false};   // an exclusive data operation runs
  std::atomic<bool> app_data_locked{false};  // that operation holds the app-data gate
  std::atomic<bool> closing{false};          // a close sequence or a data operation holds it
  std::atomic<bool> close_confirmed{false};  // main saved: it may close without asking
};

// The label of the main window; every other label shares `pane_flush`.
inline constexpr std::string_view kMainWindow = "main";

// The `subscribe` command of the window `label`: stores its channel, releases the frame
// acknowledgement, tells it alone of a running data operation (before any snapshot event)
// and asks the engine for a snapshot. Answers null (nothing to return).
void subscribe(Shell& shell, std::string label, std::shared_ptr<EventChannel> channel);

// Hands the command to the engine thread; dropped when the engine has ended.
void send_engine_command(Shell& shell, core::engine::Command command);

// The shell's maintenance notice as its event text: {"t":"notice","d":{"kind":
// "maintenance","active":…}}.
std::string maintenance_notice_text(bool active);

}  // namespace varnell_app::lib::state
