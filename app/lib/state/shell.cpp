/*
 * Assembles the shell from its parts and brings a newly subscribed window up to date. The channel
 * is stored first, then the window gets the notices it may have missed, and last the engine is
 * asked for a snapshot. Updater and engine may be absent, but subscribers and the frame slot are
 * used unchecked and must be given.
 */
#include "app/lib/state/shell.h"

#include <utility>

#include "engine/events/engine_event_json.h"
#include "engine/events/notice.h"

namespace varnell_app::lib::state {

namespace events = core::engine::events;

Shell::Shell(ShellParts parts)
    : data_dir(std::move(parts.data_dir)),
      subscribers(std::move(parts.subscribers)),
      frame_slot(std::move(parts.frame_slot)),
      remote(std::move(parts.remote)),
      overlay(std::move(parts.overlay)),
      discord(std::move(parts.discord)),
      ears(std::move(parts.ears)),
      updater(std::move(parts.updater)),
      device(std::move(parts.device)),
      dialogs(std::move(parts.dialogs)),
      opener(std::move(parts.opener)),
      notifier(std::move(parts.notifier)),
      link_hosts(std::move(parts.link_hosts)),
      windows(std::move(parts.windows)),
      monitors(std::move(parts.monitors)),
      engine(std::move(parts.engine)),
      cache_root(std::move(parts.cache_root)),
      backup_previews(std::move(parts.backup_previews)),
      game_overlay(std::move(parts.game_overlay)) {}

void subscribe(Shell& shell, std::string label, std::shared_ptr<EventChannel> channel) {
  const bool main = label == kMainWindow;
  // Copied because the label is moved into the subscriber store, while the sends below still need
  // it.
  std::string kept_label = label;
  store_subscriber(*shell.subscribers, std::move(label), std::move(channel));
  // Frees an emitter still waiting for an acknowledgement, so that frames can flow to the new
  // window.
  acknowledge_frame(*shell.frame_slot);
  if (main && shell.updater)
    send_to_window(*shell.subscribers, kept_label, shell.updater->current_status_event());
  // A window that subscribes in the middle of a data operation was not there when it began, so it
  // is told now.
  if (shell.data_operation.load())
    send_to_window(*shell.subscribers, kept_label, maintenance_notice_text(true));
  send_engine_command(shell, core::engine::Command{core::engine::command::RequestSnapshot{}});
}

void send_engine_command(Shell& shell, core::engine::Command command) {
  // A failed send (the engine has ended) hands the command back, dropped here.
  if (shell.engine) shell.engine->send(std::move(command));
}

std::string maintenance_notice_text(bool active) {
  const events::Notice notice{events::Notice::Maintenance{active}};
  return events::engine_event_json(events::notice_event(notice));
}

}  // namespace varnell_app::lib::state
