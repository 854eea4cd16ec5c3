#pragma once

// A data operation sees or replaces all user data at rest (a backup export or restore, an
// update's installation). Before it starts the shell puts the engine in maintenance, has
// every open window save, and closes the app-data write gate to everyone else; when it ends
// the shell reopens everything and, after a restore, makes the windows reload.
//
// begin and end run on a blocking job of the operation that called them and block it for up
// to 12 s at each wait; the atomic exchanges of the shell's flags make one operation win
// against another and against a closing main window.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/lib/state/shell.h"
#include "base/result.h"
#include "bridge/request_marks.h"
#include "gate/app_data_gate.h"
#include "model/restore_report.h"
#include "remote/entry/data_operation_guard.h"

namespace varnell_app::lib::dataop {

namespace core = varnell_core;

// The waits of a data operation; 12 s each.
struct DataOperationLimits {
  std::chrono::nanoseconds engine = std::chrono::seconds(12);   // maintenance reached
  std::chrono::nanoseconds window = std::chrono::seconds(12);   // each window's save
  std::chrono::nanoseconds writers = std::chrono::seconds(12);  // the gate's writers gone
};

// What the caller holds while its operation runs: dropping it ends the operation (with the
// restore report when one was set). Move-only; owned by the operation's job.
class DataOperation {
 public:
  explicit DataOperation(state::Shell& shell) : shell_(&shell) {}
  DataOperation(DataOperation&& other) noexcept
      : shell_(std::exchange(other.shell_, nullptr)), report_(std::move(other.report_)) {}
  DataOperation& operator=(DataOperation&&) = delete;
  DataOperation(const DataOperation&) = delete;
  DataOperation& operator=(const DataOperation&) = delete;
  ~DataOperation();

  // A restore that succeeded: the windows reload when the operation ends.
  void set_restore_report(core::model::RestoreReport report) { report_ = std::move(report); }

 private:
  state::Shell* shell_;
  std::optional<core::model::RestoreReport> report_;
};

// The engine in maintenance, every window saved one after the other in the byte order of
// their labels, the gate held. Fails at once, before any of it, with "backup unavailable while
// following a driver" while the app follows one; otherwise with "a data operation is already
// running",
// "a window is closing", "sending on a closed channel", "engine maintenance: timed out
// waiting on channel", "engine maintenance: channel is empty and sending half is closed", the
// engine's own text, "could not save window <label>", "timed out waiting for app data
// writes" or "backup unavailable while following a driver"; after a failure past the first
// two the shell is idle again.
core::Result<DataOperation> begin_data_operation(state::Shell& shell,
                                                 const DataOperationLimits& limits = {});

// Reopens everything: after a restore the caches cleared and the data-restored notice, both
// flush waiters advanced (late answers come to nothing), maintenance off in the windows and
// the engine, the gate reopened, the flags cleared.
void end_data_operation(state::Shell& shell,
                        const std::optional<core::model::RestoreReport>& report);

// Sends the window its flush request {"t":"flush","d":{"requestId":ID}}.
void request_flush(state::Shell& shell, std::string_view label, std::uint64_t id);

// How long a data operation waits for the running writers to give their permits back.
inline constexpr std::chrono::seconds kExclusiveWait = core::remote::entry::kExclusiveWait;

// The peer link's guard (remote/entry/data_operation_guard.h) over the shell's app-data gate.
// Begin (true): refused while the app follows a driver ("backup unavailable while following a
// driver"), before and again after the gate is closed to new writers and up to `wait` for the
// running ones ("timed out waiting for app data writes"); the gate stays closed on a failure
// until the caller ends the operation. End (false): reopens the gate.
core::Status<> data_operation_guard(state::Shell& shell, bool begin,
                                    std::chrono::nanoseconds wait = kExclusiveWait);

// What the gate asks of a request whose row declares `gate`: "app data is being updated"
// while an operation holds the data (any gate but none, which the router never brings
// here); a data operation's row only finds no exclusive holder; every other takes a write
// permit, held until the request's answer.
core::Result<std::optional<core::gate::WritePermit>> enter_request(state::Shell& shell,
                                                                   core::bridge::Gate gate);

// While following a driver, a data operation's row drops every held preview.
void discard_previews_when_following(state::Shell& shell, core::bridge::Gate gate, bool following);

}  // namespace varnell_app::lib::dataop
