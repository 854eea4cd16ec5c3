/*
 * Builds the services behind the windows in a fixed order and returns them as one AppServices. The
 * subscriber list and frame slot come first because several parts share them; the engine thread
 * starts once its host is complete, and the parts that send it commands are connected afterwards.
 * The shell is assembled last from all of these, followed by the runtime. A failure to start the
 * engine, the frame emitter or the runtime fails the whole setup, while failures in logging, in
 * pausing the ranking or in loading the updater's configuration let it go on.
 */
#include "app/startup/setup.h"

#include <utility>

#include "app/config/app_config.h"
#include "app/device/device.h"
#include "app/discord/discord_services.h"
#include "app/discord/secret/token_seal.h"
#include "app/ears/discord_listener.h"
#include "app/ears/ears.h"
#include "app/ears/speech_model_build.h"
#include "app/ears/whisper_recognizer.h"
#include "app/lib/engine/handle_engine.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/native/engine_sender/engine_sender.h"
#include "app/native/files/voice_clip.h"
#include "app/overlay/game_overlay.h"
#include "app/startup/closures.h"
#include "app/updater/backend/update_settings.h"
#include "app/updater/updater.h"
#include "app/updater/updater_settings.h"
#include "engine/events/engine_event.h"
#include "engine/loop/engine_thread.h"
#include "log/file_logger.h"
#include "log/log.h"
#include "normalized/latest_frame_slot.h"
#include "platform/data_dir.h"
#include "remote/remote_link.h"
#include "storage/db/session_database.h"
#include "storage/ranking/ranking_consents.h"
#include "util/regular_file.h"

namespace varnell_app::startup {

namespace bot = varnell_discord::bot;
namespace engine = core::engine;

// A database that does not open and a pause that fails both end in a warning, so neither keeps the
// program from starting. setup_app calls this after logging is set up and before the engine thread
// exists.
void pause_ranking_at_start(const std::filesystem::path& data_dir) {
  auto database = core::storage::db::open_database_in(data_dir);
  if (!database) {
    core::log::warn(kLogTarget, std::string(kRankingPauseFailed) + database.error().message);
    return;
  }
  auto paused = core::storage::ranking::pause_all_ranking(*database);
  if (!paused)
    core::log::warn(kLogTarget, std::string(kRankingPauseFailed) + paused.error().message);
}

namespace {

// Loads the configuration again just for the version. Answers null when it does not load, so users
// of the updater have to test the pointer.
std::shared_ptr<varnell_app::updater::Updater> make_updater(
    const varnell_app::updater::backend::UpdateSettings& settings,
    std::function<core::Status<>()> save_windows_state) {
  auto config = varnell_app::config::load_app_config();
  if (!config) return nullptr;
  varnell_app::updater::UpdaterHooks hooks;
  hooks.save_windows_state = std::move(save_windows_state);
  return std::make_shared<varnell_app::updater::Updater>(
      config->version, settings, core::platform::steady_clock(), std::move(hooks));
}

}  // namespace

// The build's settings are the base, and a given file's text is applied to them by
// read_update_config. A file that cannot be read is an error, not a silent return to the build's
// settings.
core::Result<varnell_app::updater::backend::UpdateSettings> read_update_settings(
    const varnell_app::config::AppConfig& config,
    const std::optional<std::filesystem::path>& update_config) {
  auto settings = varnell_app::updater::build_update_settings(config);
  if (!update_config) return settings;
  const auto text = core::util::read_limited_file(*update_config, kMaxUpdateConfigBytes);
  if (!text) return core::fail("cannot read the update settings " + update_config->string());
  return varnell_app::updater::backend::read_update_config(*text, std::move(settings));
}

// The registry must already hold the device and the dialog, opener, notifier and link-host
// services, which are fetched by type further down. The seams are taken by value and moved out
// piece by piece, so each member may be used only before its own move.
core::Result<std::shared_ptr<AppServices>> setup_app(
    varnell_app::lib::states::StateRegistry& states, const std::filesystem::path& data_dir,
    const varnell_app::updater::backend::UpdateSettings& update_settings, WindowSeams seams) {
  auto services = std::make_shared<AppServices>();
  services->updater = make_updater(update_settings, std::move(seams.save_windows_state));  // 1
  (void)core::log::init_logging(data_dir / core::log::kLogsFolder);  // step 3: failure ignored
  pause_ranking_at_start(data_dir);                                  // step 4

  // One list for the remote link, the engine host, the frame emitter and the game overlay; the
  // closures hold shared pointers, so it lives as long as any of them.
  auto subscribers = std::make_shared<lib::state::Subscribers>();  // step 5
  // The remote link, the engine host and the frame emitter all get this same slot.
  auto slot = std::make_shared<core::normalized::LatestFrameSlot>();
  auto remote = core::remote::new_remote_link(  // step 6
      data_dir,
      [subscribers](std::string text) { lib::state::shell_broadcast(*subscribers, text); }, slot,
      true);
  remote->engine_event_kinds = core::engine::events::event_kind_texts();
  auto overlay = core::overlay::new_overlay_server(resolve_asset, bridge_call_closure(data_dir),
                                                   [] {});  // step 7

  // Steps 8 and 9; the token is sealed under the user's own key, outside the data directory.
  auto discord = varnell_app::discord::start_discord_services(
      data_dir, varnell_app::native::files::resolve_voice_clip, {},
      varnell_app::discord::secret::TokenSeal(core::platform::config_dir()));

  auto ears = std::make_shared<varnell_app::ears::Ears>(  // step 10
      data_dir / "models",
      varnell_app::ears::SpeechModelSource{varnell_app::ears::kBuildSpeechModelUrl,
                                           varnell_app::ears::kBuildSpeechModelSha256},
      varnell_app::ears::whisper_recognizer());

  // Needs the overlay, Discord services and remote link made above, and must itself exist before
  // spawn_engine, which receives it.
  services->host = std::make_shared<lib::host::AppEngineHost>(  // step 11
      lib::host::HostParts{overlay, discord, subscribers, slot, remote});
  engine::loop::EngineStart start;
  start.data_dir = data_dir;
  auto handle = engine::loop::spawn_engine(std::move(start), services->host);
  if (!handle) return core::fail(std::move(handle).error());

  // The remote link was made before the engine, so it gets its sender only now. Senders are cloned
  // because the handle itself moves into the shell's parts later.
  core::remote::set_remote_engine_sender(*remote, handle->commands.clone());  // step 12
  // Held through a shared pointer in the lambda, so the sender lives as long as the listener that
  // uses it.
  auto listener_sender =
      std::make_shared<varnell_app::native::engine_sender::EngineSender>(handle->commands.clone());
  bot::set_speech_listener(  // after the engine thread, which the listener sends to
      *discord->controller,
      varnell_app::ears::discord_speech_listener(ears, [listener_sender](engine::Command command) {
        listener_sender->send(std::move(command));
      }));
  core::overlay::overlay_server_set_handler(  // step 13
      *overlay, overlay_snapshot_hook(handle->commands.clone()));

  auto ack = std::make_shared<lib::state::FrameAck>();  // step 14
  auto emitter =
      lib::frames::FrameEmitter::start(lib::frames::EmitterParts{slot, overlay, ack, subscribers});
  if (!emitter) {  // step 15
    // The engine thread is already running at this point, so it is shut down before the error is
    // returned.
    engine::loop::shutdown_engine(*handle);
    return core::fail(std::move(emitter).error());
  }
  services->emitter = std::move(*emitter);

  lib::state::ShellParts parts;  // steps 16 and 17
  parts.data_dir = data_dir;
  parts.subscribers = subscribers;
  // This is the acknowledgement object shared with the emitter, not the frame slot named `slot`
  // above.
  parts.frame_slot = ack;
  parts.remote = remote;
  parts.overlay = overlay;
  parts.discord = discord;
  parts.ears = ears;
  // The handle is moved away here, so any clone of its sender has to be taken above this line.
  parts.engine = std::make_shared<lib::engine::HandleEngine>(std::move(*handle));
  parts.updater = services->updater;
  parts.device = states.state<varnell_app::device::Device>();
  parts.dialogs = states.state<lib::state::DialogSeam>();
  parts.opener = states.state<lib::state::OpenerSeam>();
  parts.notifier = states.state<lib::state::NotifierSeam>();
  // Dereferenced, unlike the services above, so it is tested first; without one the parts keep
  // their default hosts.
  if (auto hosts = states.state<lib::state::LinkHosts>()) parts.link_hosts = *hosts;
  parts.cache_root = core::platform::cache_dir();
  parts.backup_previews = std::make_shared<varnell_app::native::backup::previews::PreviewStore>(
      core::platform::steady_clock());
  // The game overlay's events go to the app windows only, never to overlay clients.
  parts.game_overlay =
      std::make_shared<varnell_app::overlay::GameOverlay>(varnell_app::overlay::OverlaySeams{
          seams.windows, seams.monitors, std::move(seams.shortcuts), std::move(seams.timers),
          [subscribers](const std::string& text) {
            lib::state::shell_broadcast(*subscribers, text);
          }});
  // Registered so that the global shortcut handler made in run() can find it.
  states.manage(parts.game_overlay);
  // Moved only now because the game overlay above copies both pointers; moving them earlier would
  // hand it empty ones.
  parts.windows = std::move(seams.windows);
  parts.monitors = std::move(seams.monitors);
  services->shell = std::make_unique<lib::state::Shell>(std::move(parts));
  // Attaching needs the finished shell, and the updater is null when its configuration did not
  // load.
  if (services->updater) services->updater->attach(*services->shell);
  auto runtime = lib::runtime::Runtime::start();
  if (!runtime) return core::fail(std::move(runtime).error());
  services->runtime = std::move(*runtime);
  // The registry shares ownership with the caller, so the services last until both have let go.
  states.manage(services);
  return services;
}

}  // namespace varnell_app::startup
