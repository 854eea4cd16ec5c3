/*
 * Sends the engine a command carrying a reply sender, waits on the matching receiver and maps the
 * reply text to an UpdateState; every failure becomes an Error with its text.
 */
#include "app/lib/host/update_query.h"

#include <utility>

namespace varnell_app::lib::host {

namespace command = varnell_core::engine::command;
using varnell_core::util::NoReply;

namespace {

UpdateState failed(std::string text) { return {UpdateBlock::Error, std::move(text)}; }

}  // namespace

UpdateState query_engine_update_state(state::Shell& shell, bool enter, const ReplyWait& wait) {
  auto [reply, receiver] = command::command_reply();
  // Only the chosen branch is evaluated, so the reply sender is moved once.
  varnell_core::engine::Command message =
      enter ? varnell_core::engine::Command{command::EnterMaintenanceIfIdle{std::move(reply)}}
            : varnell_core::engine::Command{command::QueryBusy{std::move(reply)}};
  // A shell without an engine gives the same error as a send that fails.
  const bool sent = shell.engine && shell.engine->send(std::move(message));
  if (!sent) return failed("sending on a closed channel");
  auto answer = wait ? wait(receiver, kUpdateQueryTimeout) : receiver.wait_for(kUpdateQueryTimeout);
  if (!answer) {
    return failed(answer.error() == NoReply::TimedOut
                      ? "timed out waiting on channel"
                      : "channel is empty and sending half is closed");
  }
  const command::ReplyText& text = *answer;
  // A reply that holds no text means nothing blocks: the default state is Idle with an empty
  // error.
  if (!text) return {};
  if (*text == "update.session") return {UpdateBlock::Session, {}};
  if (*text == "update.recording") return {UpdateBlock::Recording, {}};
  return failed(*text);
}

}  // namespace varnell_app::lib::host
