/*
 * Answers the updater's requests and holds the state they share with the apply thread. A request
 * is first tested for method, window and parameters; then a check asks the backend on the caller's
 * thread, while an apply moves the pending release and any kept package out of the service and
 * hands them to a new thread. The test for a running operation and the change of phase are made
 * under one lock, so no other request can slip in between. Until a shell is attached, status
 * events are dropped, but the status can still be read.
 */
#include "app/updater/updater.h"

#include <unistd.h>

#include "app/updater/install.h"
#include "json/json.h"
#include "log/log.h"
#include "remote/remote_link.h"
#include "util/unicode.h"

namespace varnell_app::updater {

namespace json = core::json;
using core::fail;

namespace {

constexpr std::string_view kUnavailable = "Automatic updates are unavailable for this build";
constexpr std::string_view kAlreadyRunning = "An update operation is already running";

void stop_engine_and_link(state::Shell& shell) {
  if (shell.engine) shell.engine->take_and_shutdown();
  core::remote::remote_share_stop(*shell.remote);
  core::remote::remote_disconnect(*shell.remote);
}

// Fills each empty hook, so callers can invoke them without a test.
UpdaterHooks with_defaults(UpdaterHooks hooks) {
  if (!hooks.save_windows_state) hooks.save_windows_state = [] { return core::ok_status(); };
  if (!hooks.shutdown_services) hooks.shutdown_services = stop_engine_and_link;
  if (!hooks.restart) hooks.restart = backend::restart_process;
  // The hook runs on the apply thread; ::_exit ends the process from there without running static
  // destructors or exit handlers.
  if (!hooks.exit_process) hooks.exit_process = [] { ::_exit(0); };
  return hooks;
}

// Only the notes shown in the status are cut; the pending release keeps them whole.
AvailableUpdate offered(const Release& release) {
  return {release.version, release.notes ? std::optional<std::string>(core::util::cut_chars(
                                               *release.notes, kMaxNotesChars))
                                         : std::nullopt};
}

}  // namespace

std::optional<std::string> parse_updater_op(std::string_view method, std::string_view label,
                                            const json::Value& params) {
  const bool status = method == "updater_status";
  if (!status && method != "updater_check" && method != "updater_apply" &&
      method != "updater_restart")
    return "Unknown updater operation";
  if (!status && label != state::kMainWindow)
    return "Updates can only be controlled by the main window";
  if (!params.is_object() || !params.empty()) return "Updater operations do not accept parameters";
  return std::nullopt;
}

// The caller must hold the service mutex. Every test comes before the first change, so a refused
// apply leaves the status as it was.
core::Status<> begin_apply(UpdaterStatus& status) {
  if (status.unsupportedReason) return fail(std::string(kUnavailable));
  if (is_busy(status)) return fail(std::string(kAlreadyRunning));
  if (!status.available) return fail("No update is available");
  status.phase = UpdatePhase::Downloading;
  status.error.reset();
  status.blocker.reset();
  status.downloadedBytes = 0;
  status.totalBytes.reset();
  return core::ok_status();
}

Updater::Updater(std::string current_version, backend::UpdateSettings settings,
                 core::platform::MonotonicClock& clock, UpdaterHooks hooks,
                 backend::Spawner spawner, UpdaterLimits limits)
    : backend_(std::move(settings), clock, std::move(spawner)),
      clock_(clock),
      hooks_(with_defaults(std::move(hooks))),
      limits_(limits) {
  service_.status.currentVersion = std::move(current_version);
  // Read from the backend, since `settings` has been moved into it.
  if (const auto reason = backend::unsupported_reason(backend_.settings())) {
    service_.status.phase = UpdatePhase::Unsupported;
    service_.status.unsupportedReason = std::string(*reason);
  }
}

// Destroying a joinable std::thread would end the program, and the task still uses this object.
Updater::~Updater() { wait_for_apply(); }

void Updater::attach(state::Shell& shell) { shell_.store(&shell); }

// Must not be called on the apply thread, which would then join itself. An apply that comes in
// meanwhile waits for task_mutex_.
void Updater::wait_for_apply() {
  std::lock_guard lock(task_mutex_);
  if (task_.joinable()) task_.join();
}

core::Result<json::Value> Updater::updater_request(std::string_view method,
                                                   const json::Value& params,
                                                   std::string_view label) {
  if (auto refused = parse_updater_op(method, label, params)) return fail(std::move(*refused));
  if (method == "updater_status") return updater_status_value(updater_status());
  if (method == "updater_check") {
    VARNELL_ASSIGN_OR_RETURN(const UpdaterStatus status, updater_check());
    return updater_status_value(status);
  }
  if (method == "updater_apply") {
    VARNELL_ASSIGN_OR_RETURN(const UpdaterStatus status, updater_apply());
    return updater_status_value(status);
  }
  // parse_updater_op has refused unknown names, so only updater_restart is left.
  VARNELL_TRY(updater_restart());
  return json::Value(nullptr);
}

std::string Updater::current_status_event() { return update_event_text(updater_snapshot()); }

UpdaterStatus Updater::updater_snapshot() {
  std::lock_guard lock(service_.mutex);
  return service_.status;
}

UpdaterStatus Updater::updater_status() { return updater_snapshot(); }

void Updater::emit_updater_status(const UpdaterStatus& status) {
  state::Shell* shell = shell_.load();
  if (!shell) return;
  state::send_to_window(*shell->subscribers, state::kMainWindow, update_event_text(status));
}

void Updater::emit_current_status() { emit_updater_status(updater_snapshot()); }

// Takes the service mutex itself, so the caller must not hold it.
void Updater::fail_update(std::string_view code, std::string_view detail, bool restart_required) {
  core::log::warn(backend::kLogTarget, "updater " + std::string(code) + ": " + std::string(detail));
  UpdaterStatus snapshot;
  {
    std::lock_guard lock(service_.mutex);
    UpdaterStatus& s = service_.status;
    s.phase = restart_required ? UpdatePhase::RestartRequired : UpdatePhase::Error;
    s.restartRequired = restart_required;
    s.error = UpdateError{std::string(code), core::util::cut_chars(detail, kMaxDetailChars)};
    snapshot = s;
  }
  emit_updater_status(snapshot);
}

// A check that fails on the network or the signature is still a successful request: the error is
// in the returned status, and only a refusal gives a failed result.
core::Result<UpdaterStatus> Updater::updater_check() {
  {
    std::lock_guard lock(service_.mutex);
    UpdaterStatus& s = service_.status;
    if (s.unsupportedReason) return fail(std::string(kUnavailable));
    if (is_busy(s)) return fail(std::string(kAlreadyRunning));
    s.phase = UpdatePhase::Checking;
    s.error.reset();
    s.blocker.reset();
  }
  emit_current_status();

  const std::string current = updater_snapshot().currentVersion;
  auto checked = backend_.check(current);
  if (!checked) {
    fail_update(checked.error().signature ? kCodeSignature : kCodeNetwork, checked.error().detail,
                false);
    return updater_snapshot();
  }
  const std::optional<Release>& release = *checked;
  if (release) {
    // The address is tested before anything is stored, so a refused release leaves the earlier
    // pending one in place.
    const auto& settings = backend_.settings();
    if (auto valid = backend::beta_download_url(release->version, current, release->url,
                                                settings.makerHost, settings.artifact);
        !valid) {
      fail_update(kCodeNetwork, valid.error(), false);
      return updater_snapshot();
    }
  }
  UpdaterStatus snapshot;
  {
    std::lock_guard lock(service_.mutex);
    UpdaterStatus& s = service_.status;
    if (!release) {
      service_.pending.reset();
      service_.kept.reset();
      s.available.reset();
      s.phase = UpdatePhase::Idle;
    } else {
      // A kept package fits only its own version: with 1.3.0 kept, finding 1.3.0 again saves the
      // download, while finding 1.4.0 drops it.
      if (!service_.pending || service_.pending->version != release->version) service_.kept.reset();
      s.available = offered(*release);
      s.phase = UpdatePhase::Available;
      service_.pending = *release;
    }
    snapshot = s;
  }
  emit_updater_status(snapshot);
  return updater_snapshot();
}

core::Result<UpdaterStatus> Updater::updater_apply() {
  UpdaterStatus snapshot;
  Release release;
  Package kept;
  {
    std::lock_guard lock(service_.mutex);
    // Both tests come before the moves, so a refusal leaves release and package in place. During a
    // download the slot is empty, so a second apply already ends here.
    if (!service_.pending) return fail("No update package is available");
    VARNELL_TRY(begin_apply(service_.status));
    release = std::move(*service_.pending);
    service_.pending.reset();
    kept = std::move(service_.kept);
    service_.kept.reset();
    snapshot = service_.status;
  }
  emit_updater_status(snapshot);
  {
    // A mutex of its own, so status readers are not held up by the join. The join must come first,
    // as assigning to a joinable std::thread ends the program.
    std::lock_guard lock(task_mutex_);
    // The previous task has set its last status already; it only has to return.
    if (task_.joinable()) task_.join();
    task_ = std::thread([this, release = std::move(release), kept = std::move(kept)]() mutable {
      download_update(*this, std::move(release), std::move(kept));
    });
  }
  return snapshot;
}

core::Status<> Updater::updater_restart() {
  if (!updater_snapshot().restartRequired)
    return fail("The app does not require an update restart");
  // The hook returns only when the restart failed, so coming back here at all is reported as a
  // failure.
  return fail(hooks_.restart());
}

}  // namespace varnell_app::updater
