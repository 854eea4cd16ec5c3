/*
 * Carries one update from the preflight to the started installer and turns a put-off or failure
 * into a status. download_update drives the rest: the preflight, the download unless a package was
 * kept, then install_update. Until install_update sets app_data_locked, a failure gives the
 * release back for another try; after that the services are being stopped and a restart is
 * required. Status changes are made under the service mutex and sent from a copy once it is
 * released.
 */
#include "app/updater/install.h"

#include <exception>
#include <vector>

#include "app/lib/dataop/data_operation.h"
#include "app/lib/host/update_query.h"
#include "log/log.h"
#include "remote/remote_link.h"

namespace varnell_app::updater {

namespace host = varnell_app::lib::host;
namespace dataop = varnell_app::lib::dataop;

namespace {

// Sharing, or following a driver as an engineer (the link's following flag says so before
// its status does).
bool remote_active(state::Shell& shell) {
  return core::remote::remote_status_snapshot(*shell.remote).role !=
             core::remote::RemoteRole::Off ||
         shell.remote->following.load();
}

// The engine's answer as an outcome: none (nothing blocks), a put-off or a failure.
std::optional<InstallOutcome> engine_outcome(Updater& app, state::Shell& shell, bool enter) {
  const auto limit = app.limits().engine;
  // The duration that the query passes is ignored; the updater's own engine limit applies to each
  // wait.
  const host::ReplyWait wait = [limit](auto& receiver, std::chrono::nanoseconds) {
    return receiver.wait_for(limit);
  };
  const host::UpdateState answer = host::query_engine_update_state(shell, enter, wait);
  switch (answer.block) {
    case host::UpdateBlock::Idle: return std::nullopt;
    case host::UpdateBlock::Session: return PutOff{std::string(kBlockSession)};
    case host::UpdateBlock::Recording: return PutOff{std::string(kBlockRecording)};
    case host::UpdateBlock::Error: break;
  }
  return PersistenceFailed{answer.error};
}

// Steps 4 to 10, each of which ends the data operation when it fails.
std::optional<InstallOutcome> prepare(Updater& app, state::Shell& shell) {
  if (remote_active(shell)) return PutOff{std::string(kBlockRemote)};
  if (auto outcome = engine_outcome(app, shell, true)) return outcome;
  std::vector<std::string> labels;
  {
    // Only the labels are copied under the lock, because each wait below can last the full window
    // limit and must not hold up other users of the subscriber list.
    std::lock_guard lock(shell.subscribers->mutex);
    // The map keeps its labels in byte order.
    for (const auto& entry : shell.subscribers->channels) labels.push_back(entry.first);
  }
  for (const std::string& label : labels) {
    state::FlushWaiter& waiter = label == state::kMainWindow ? shell.main_flush : shell.pane_flush;
    // The id is taken before the request goes out, so the wait is for the answer to this very
    // request. The limit counts per window: three windows that each answer after 10 s pass a 12 s
    // limit, though they take 30 s together.
    const std::uint64_t id = waiter.new_flush_request();
    dataop::request_flush(shell, label, id);
    if (!waiter.wait_flush_ack(id, app.limits().window))
      return PersistenceFailed{"could not save window " + label};
  }
  if (auto guarded = dataop::data_operation_guard(shell, true, app.limits().writers); !guarded)
    return PersistenceFailed{std::move(guarded).error()};
  // Asked again because the window saves and the wait for writers take time, in which a peer link
  // or an engine session may have started.
  if (remote_active(shell)) return PutOff{std::string(kBlockRemote)};
  if (auto outcome = engine_outcome(app, shell, true)) return outcome;
  if (auto saved = app.hooks().save_windows_state(); !saved)
    return PersistenceFailed{std::move(saved).error()};
  return std::nullopt;
}

void set_phase(Updater& app, UpdatePhase phase, std::optional<std::uint64_t> bytes = {}) {
  UpdaterStatus snapshot;
  {
    std::lock_guard lock(app.service().mutex);
    UpdaterStatus& s = app.service().status;
    s.phase = phase;
    // A given size fills both counts, so a package of 5,000 bytes shows as 5,000 of 5,000 even
    // when the download was skipped or its last chunk came too soon for a report.
    if (bytes) {
      s.downloadedBytes = *bytes;
      s.totalBytes = *bytes;
    }
    snapshot = s;
  }
  app.emit_updater_status(snapshot);
}

std::string abnormal_end(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return std::string("update job failed: ") + e.what();
  } catch (...) {
    return "update job failed";
  }
}

}  // namespace

// Only reads the flags and claims none, so its answer can be outdated by the time the download
// ends; install_update therefore tests the same conditions again.
InstallOutcome update_preflight(Updater& app) {
  state::Shell* shell = app.shell();
  if (!shell) return PersistenceFailed{"the shell is not ready"};
  if (shell->data_operation.load()) return PutOff{std::string(kBlockMaintenance)};
  if (shell->closing.load()) return PutOff{std::string(kBlockClosing)};
  if (remote_active(*shell)) return PutOff{std::string(kBlockRemote)};
  if (auto outcome = engine_outcome(app, *shell, false)) return *outcome;
  return Proceed{};
}

InstallOutcome install_update(Updater& app, const Release& release, const Package& package) {
  state::Shell* shell_ptr = app.shell();
  if (!shell_ptr) return PersistenceFailed{"the shell is not ready"};
  state::Shell& shell = *shell_ptr;
  // exchange sets the flag and returns its old value in one step, so of two callers only one goes
  // on.
  if (shell.data_operation.exchange(true)) return PutOff{std::string(kBlockMaintenance)};
  if (shell.closing.exchange(true)) {
    shell.app_data_locked.store(false);
    shell.data_operation.store(false);
    return PutOff{std::string(kBlockClosing)};
  }
  state::shell_broadcast(*shell.subscribers, state::maintenance_notice_text(true));
  std::optional<InstallOutcome> failed;
  try {
    failed = prepare(app, shell);
  } catch (...) {
    failed = PersistenceFailed{abnormal_end(std::current_exception())};
  }
  if (failed) {
    dataop::end_data_operation(shell, std::nullopt);
    return *failed;
  }
  // From here on a failure no longer ends the data operation. The flag also tells download_update
  // which side of this point an exception came from.
  shell.app_data_locked.store(true);
  app.hooks().shutdown_services(shell);
  set_phase(app, UpdatePhase::Installing);
  auto installed = app.backend().install(release, package, shell.data_dir);
  if (!installed) return InstallFailed{std::move(installed).error()};
  app.hooks().exit_process();
  return Proceed{};
}

void apply_install_outcome(Updater& app, const InstallOutcome& outcome, const Release& release,
                           const Package& package) {
  Service& service = app.service();
  // Without a blocker the phase is left alone, for fail_update sets it right after. The release is
  // put back first, so whoever sees the error status finds it in place.
  auto put_back = [&](std::optional<std::string> blocker) {
    UpdaterStatus snapshot;
    {
      std::lock_guard lock(service.mutex);
      service.pending = release;
      if (package) service.kept = package;
      if (blocker) {
        service.status.phase = UpdatePhase::Available;
        service.status.blocker = std::move(blocker);
      }
      snapshot = service.status;
    }
    app.emit_updater_status(snapshot);
  };
  if (const auto* off = std::get_if<PutOff>(&outcome)) {
    put_back(off->blocker);
  } else if (const auto* persistence = std::get_if<PersistenceFailed>(&outcome)) {
    put_back(std::nullopt);
    app.fail_update(kCodePersistence, persistence->detail, false);
  } else if (const auto* install = std::get_if<InstallFailed>(&outcome)) {
    app.fail_update(kCodeInstall, install->detail, true);
  }
}

void download_update(Updater& app, Release release, Package kept) {
  InstallOutcome preflight = Proceed{};
  try {
    preflight = update_preflight(app);
  } catch (...) {
    preflight = PersistenceFailed{abnormal_end(std::current_exception())};
  }
  if (!std::holds_alternative<Proceed>(preflight)) {
    apply_install_outcome(app, preflight, release, kept);
    return;
  }

  Package package = std::move(kept);
  if (!package) {
    auto& clock = app.clock();
    auto last = clock.now();
    const backend::DownloadProgress progress = [&](std::uint64_t received,
                                                   std::optional<std::uint64_t> total) {
      const auto now = clock.now();
      // A clock that seems to run backwards never triggers a report.
      if (now < last || now - last < kProgressInterval) return;
      // The time moves only when a report is sent. With chunks 40, 90, 130 and 200 ms after the
      // start, only the one at 130 is reported; 200 is just 70 ms later.
      last = now;
      UpdaterStatus snapshot;
      {
        std::lock_guard lock(app.service().mutex);
        app.service().status.downloadedBytes = received;
        app.service().status.totalBytes = total;
        snapshot = app.service().status;
      }
      app.emit_updater_status(snapshot);
    };
    auto downloaded = app.backend().download(release, progress);
    if (!downloaded) {
      UpdaterStatus snapshot;
      {
        std::lock_guard lock(app.service().mutex);
        app.service().pending = release;
        snapshot = app.service().status;
      }
      app.emit_updater_status(snapshot);
      app.fail_update(downloaded.error().signature ? kCodeSignature : kCodeNetwork,
                      downloaded.error().detail, false);
      return;
    }
    package = std::move(*downloaded);
  }
  set_phase(app, UpdatePhase::Preparing, package->size());

  InstallOutcome installed = Proceed{};
  try {
    installed = install_update(app, release, package);
  } catch (...) {
    const std::string detail = abnormal_end(std::current_exception());
    state::Shell* shell = app.shell();
    // A set lock means the services may already be stopped, so a restart is required; otherwise
    // the data operation is ended and the package is kept for the next apply.
    if (shell && shell->app_data_locked.load()) {
      installed = InstallFailed{detail};
    } else {
      if (shell) dataop::end_data_operation(*shell, std::nullopt);
      installed = PersistenceFailed{detail};
    }
  }
  // Reached only with an exit hook that returns, since the default one ends the process inside
  // install_update. The restart hook comes back only when it fails, so its text is logged.
  if (std::holds_alternative<Proceed>(installed)) {
    const std::string failure = app.hooks().restart();
    core::log::warn(backend::kLogTarget, "updater restart: " + failure);
    return;
  }
  apply_install_outcome(app, installed, release, package);
}

}  // namespace varnell_app::updater
