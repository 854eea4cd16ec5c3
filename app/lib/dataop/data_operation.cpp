/*
 * Brings the whole application to rest for work on the user data and wakes it again afterwards.
 * Beginning claims the shell's flags, then stops the engine, has the windows save one by one and
 * closes the write gate; the returned object ends it all when destroyed. A failure during the
 * preparation runs the same ending, so both paths restore the shell alike. Requests meanwhile pass
 * through enter_request, which reads the lock flag and the gate set here.
 */
#include "app/lib/dataop/data_operation.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/command/command.h"
#include "engine/events/engine_event_json.h"
#include "engine/events/notice.h"
#include "json/json.h"
#include "remote/entry/data_operation_guard.h"
#include "remote/remote_link.h"
#include "track/pack/track_pack_cache.h"
#include "track/world/world_store.h"

namespace varnell_app::lib::dataop {

namespace command = core::engine::command;
namespace events = core::engine::events;
using core::fail;

namespace {

std::string notice_text(events::Notice notice) {
  return events::engine_event_json(events::notice_event(notice));
}

// Steps 4 to 9 of a begin; an error leaves the caller to end the operation.
core::Status<> prepare(state::Shell& shell, const DataOperationLimits& limits) {
  auto [reply, receiver] = command::command_reply();
  // The send is checked before waiting because without an engine the command is never built: the
  // reply would stay alive in this scope and the wait would run to its limit.
  const bool sent = shell.engine && shell.engine->send(core::engine::Command{
                                        command::EnterMaintenanceFlushRecorder{std::move(reply)}});
  if (!sent) return fail("sending on a closed channel");
  auto answer = receiver.wait_for(limits.engine);
  if (!answer) {
    return fail(std::string("engine maintenance: ") +
                (answer.error() == core::util::NoReply::TimedOut
                     ? "timed out waiting on channel"
                     : "channel is empty and sending half is closed"));
  }
  // The answer is itself an optional error text; an empty one means maintenance was reached.
  if (*answer) return fail(std::move(**answer));

  std::vector<std::string> labels;
  {
    // The lock covers only the copying of the labels. Each wait below may last up to
    // limits.window, so three silent-to-the-end windows could otherwise hold the channel map for
    // 36 s at the default.
    std::lock_guard lock(shell.subscribers->mutex);
    for (const auto& entry : shell.subscribers->channels) labels.push_back(entry.first);
  }
  // The map keeps its labels in byte order already; each window saves before the next is asked.
  for (const std::string& label : labels) {
    // Every window but the main one shares pane_flush, where a new request ends the wait for an
    // earlier one. Asking all panes at once would therefore lose answers.
    state::FlushWaiter& waiter = label == state::kMainWindow ? shell.main_flush : shell.pane_flush;
    const std::uint64_t id = waiter.new_flush_request();
    request_flush(shell, label, id);
    if (!waiter.wait_flush_ack(id, limits.window)) return fail("could not save window " + label);
  }
  // The gate and the lock come after the saves, because enter_request would refuse a save that
  // arrived once they were set.
  VARNELL_TRY(data_operation_guard(shell, true, limits.writers));
  shell.app_data_locked.store(true);
  return core::ok_status();
}

}  // namespace

// A moved-from object has a null shell_, so the operation ends once, with the last holder.
DataOperation::~DataOperation() {
  if (shell_) end_data_operation(*shell_, report_);
}

core::Result<DataOperation> begin_data_operation(state::Shell& shell,
                                                 const DataOperationLimits& limits) {
  // Refused before anything is stopped: the engine's maintenance and every window's save
  // would come to nothing, and the gate would hold every write up for the writers' wait.
  if (shell.remote->following.load())
    return fail(std::string(core::remote::entry::kBackupWhileFollowing));
  if (shell.data_operation.exchange(true)) return fail("a data operation is already running");
  // The same flag is claimed by a closing main window, so whichever comes first wins. When the
  // window was first, only this operation's own flags are undone and closing stays set for the
  // close sequence.
  if (shell.closing.exchange(true)) {
    shell.app_data_locked.store(false);
    shell.data_operation.store(false);
    return fail("a window is closing");
  }
  state::shell_broadcast(*shell.subscribers, state::maintenance_notice_text(true));
  if (auto prepared = prepare(shell, limits); !prepared) {
    end_data_operation(shell, std::nullopt);
    return fail(std::move(prepared).error());
  }
  return DataOperation(shell);
}

void end_data_operation(state::Shell& shell,
                        const std::optional<core::model::RestoreReport>& report) {
  if (report) {
    // The caches are emptied before the notice goes out, so that windows reloading on it do not
    // get data from before the restore.
    core::track::pack::clear_track_pack_cache();
    core::track::world::clear_world_cache();
    state::shell_broadcast(*shell.subscribers,
                           notice_text(events::Notice{events::Notice::DataRestored{*report}}));
  }
  shell.main_flush.new_flush_request();
  shell.pane_flush.new_flush_request();
  state::shell_broadcast(*shell.subscribers, state::maintenance_notice_text(false));
  state::send_engine_command(shell, core::engine::Command{command::LeaveMaintenance{}});
  data_operation_guard(shell, false);
  shell.closing.store(false);
  shell.app_data_locked.store(false);
  // Cleared last, since it is what keeps a second begin out. Were it cleared earlier, a new
  // operation could start and then have its closing and lock flags wiped by the lines above.
  shell.data_operation.store(false);
}

// The id must come from the waiter that the caller then waits on. Unlike the flush of a closing
// pane, this text carries no `pane`, even when the label is a pane's.
void request_flush(state::Shell& shell, std::string_view label, std::uint64_t id) {
  core::json::Writer w;
  w.begin_object().key("t").string("flush").key("d").begin_object().key("requestId").uinteger(id);
  state::send_to_window(*shell.subscribers, label, w.end_object().end_object().take());
}

core::Status<> data_operation_guard(state::Shell& shell, bool begin,
                                    std::chrono::nanoseconds wait) {
  return core::remote::entry::data_operation_guard(*shell.remote, *shell.app_data_gate, begin,
                                                   wait);
}

core::Result<std::optional<core::gate::WritePermit>> enter_request(state::Shell& shell,
                                                                   core::bridge::Gate gate) {
  if (shell.app_data_locked.load()) return fail(std::string(core::gate::kAppDataBusy));
  if (gate != core::bridge::Gate::Permit) {
    if (core::gate::app_data_exclusive(*shell.app_data_gate))
      return fail(std::string(core::gate::kAppDataBusy));
    // An empty optional is a success: the request may run, but holds no permit.
    return std::optional<core::gate::WritePermit>();
  }
  VARNELL_ASSIGN_OR_RETURN(auto permit, core::gate::enter_app_data_write(shell.app_data_gate));
  return std::optional<core::gate::WritePermit>(std::move(permit));
}

// Ordinary write requests leave the previews alone, even while following.
void discard_previews_when_following(state::Shell& shell, core::bridge::Gate gate, bool following) {
  if (!following || gate != core::bridge::Gate::Exclusive) return;
  if (shell.backup_previews) shell.backup_previews->clear();
}

}  // namespace varnell_app::lib::dataop
