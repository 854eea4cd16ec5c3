#pragma once

// The one question the shell asks the engine and waits for: may an update be installed now
// (and, with `enter`, is the engine in maintenance for it)? Asked by the updater's jobs on
// the blocking pool; blocks its caller for up to 12 s and holds the engine's lock only for
// the send.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/lib/state/shell.h"
#include "base/result.h"
#include "engine/command/command.h"
#include "util/reply.h"

namespace varnell_app::lib::host {

namespace core = varnell_core;

enum class UpdateBlock : std::uint8_t {
  Idle = 0,       // nothing blocks; with `enter`, the engine is now in maintenance
  Session = 1,    // "update.session": a live session runs
  Recording = 2,  // "update.recording": a recording runs
  Error = 3,      // asking or waiting failed, or another answer: `error`
};

struct UpdateState {
  UpdateBlock block = UpdateBlock::Idle;
  std::string error;
};

inline constexpr std::chrono::seconds kUpdateQueryTimeout{12};

// How the reply is waited for: the receiver and the limit. Tests hand in a clock of their own.
using ReplyWait = std::function<core::Result<core::engine::command::ReplyText, core::util::NoReply>(
    core::engine::command::CommandReplyReceiver&, std::chrono::nanoseconds)>;

// QueryBusy (check only) or, with `enter`, EnterMaintenanceIfIdle. Errors: "sending on a
// closed channel" (the engine has ended), "timed out waiting on channel" (no answer in
// 12 s), "channel is empty and sending half is closed" (dropped unanswered), or the engine's
// own text.
UpdateState query_engine_update_state(state::Shell& shell, bool enter, const ReplyWait& wait = {});

}  // namespace varnell_app::lib::host
