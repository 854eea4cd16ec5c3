#pragma once

// The updater: one `Updater` per process, made by the setup hook before the shell and
// attached to it once the shell exists. It checks the beta channel, publishes its
// `UpdaterStatus` to the main window and, on `updater_apply`, runs the apply task (preflight,
// download with progress and verification, the install job) on a thread of its own.
//
// Threads: the request methods run on the request's thread; the apply task on its own
// thread, one at a time (a second apply is refused by the busy phase). The `Service` mutex
// is held only to read or change the status and the two other members, never across a
// network call, an event send or a wait.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/lib/state/shell.h"
#include "app/lib/state/updater_seam.h"
#include "app/updater/backend/update_backend.h"
#include "app/updater/updater_status.h"
#include "base/result.h"
#include "json/json_fwd.h"
#include "platform/monotonic_clock.h"

namespace varnell_app::updater {

namespace core = varnell_core;
namespace state = varnell_app::lib::state;
using backend::Package;
using backend::Release;

// The status, the release of the last successful check (taken out while an apply runs) and
// the verified package kept when an apply was put off or failed to prepare.
struct Service {
  std::mutex mutex;
  UpdaterStatus status;
  std::optional<Release> pending;
  Package kept;
};

// What the updater asks of the rest of the program. Each default does what this build can.
struct UpdaterHooks {
  // Stores every window's size, position and maximised state; the window toolkit gives it
  // (this build has none: nothing to store).
  std::function<core::Status<>()> save_windows_state;
  // Stops the engine, the peer link, the overlay server and the Discord bot; by default the
  // engine and the peer link, the services this build runs.
  std::function<void(state::Shell&)> shutdown_services;
  // Runs the program again (re-executes itself with its own arguments); returns only with
  // the failure's text.
  std::function<std::string()> restart;
  // Ends the process with exit code 0 once the installer runs.
  std::function<void()> exit_process;
};

// The waits of the install job.
struct UpdaterLimits {
  std::chrono::nanoseconds window = std::chrono::seconds(12);   // each window's save
  std::chrono::nanoseconds writers = std::chrono::seconds(12);  // the gate's writers gone
  std::chrono::nanoseconds engine = std::chrono::seconds(12);   // each engine answer
};

class Updater final : public state::UpdaterSeam {
 public:
  Updater(std::string current_version, backend::UpdateSettings settings,
          core::platform::MonotonicClock& clock = core::platform::steady_clock(),
          UpdaterHooks hooks = {}, backend::Spawner spawner = backend::spawn_detached,
          UpdaterLimits limits = {});
  ~Updater() override;
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Once, right after the shell is made; before it no event is sent.
  void attach(state::Shell& shell);

  core::Result<core::json::Value> updater_request(std::string_view method,
                                                  const core::json::Value& params,
                                                  std::string_view label) override;
  std::string current_status_event() override;

  // The four methods.
  UpdaterStatus updater_status();
  core::Result<UpdaterStatus> updater_check();
  core::Result<UpdaterStatus> updater_apply();
  core::Status<> updater_restart();

  UpdaterStatus updater_snapshot();
  void emit_updater_status(const UpdaterStatus& status);
  void emit_current_status();
  // Logs "updater CODE: DETAIL" (all of it) as a warning; the status keeps 4,000 characters.
  void fail_update(std::string_view code, std::string_view detail, bool restart_required);

  // Waits for a running apply task to end (tests).
  void wait_for_apply();

  Service& service() { return service_; }
  state::Shell* shell() { return shell_.load(); }
  const backend::UpdateBackend& backend() const { return backend_; }
  core::platform::MonotonicClock& clock() { return clock_; }
  const UpdaterHooks& hooks() const { return hooks_; }
  const UpdaterLimits& limits() const { return limits_; }

 private:
  Service service_;
  backend::UpdateBackend backend_;
  core::platform::MonotonicClock& clock_;
  UpdaterHooks hooks_;
  UpdaterLimits limits_;
  std::atomic<state::Shell*> shell_{nullptr};
  std::mutex task_mutex_;
  std::thread task_;
};

// The request's checks in order: "Unknown updater operation", "Updates can only be
// controlled by the main window" (check, apply and restart from another window), "Updater
// operations do not accept parameters" (anything but an empty object).
std::optional<std::string> parse_updater_op(std::string_view method, std::string_view label,
                                            const core::json::Value& params);

// The apply checks: "Automatic updates are unavailable for this build", "An update operation
// is already running", "No update is available"; on success the status is downloading.
core::Status<> begin_apply(UpdaterStatus& status);

}  // namespace varnell_app::updater
