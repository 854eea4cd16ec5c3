#pragma once

// The apply task and its two jobs: the preflight (may an update start now?), the download
// with its progress reports and verification, and the install job that saves everything,
// stops the services and starts the installer. Each outcome ends in a defined status.
// Run on the updater's apply thread; the jobs block it for up to 12 s at each wait.

#include <string>
#include <variant>

#include "app/updater/updater.h"

namespace varnell_app::updater {

struct Proceed {};
struct PutOff {
  std::string blocker;
};
struct PersistenceFailed {
  std::string detail;
};
struct InstallFailed {
  std::string detail;
};
using InstallOutcome = std::variant<Proceed, PutOff, PersistenceFailed, InstallFailed>;

inline constexpr std::chrono::milliseconds kProgressInterval{100};

// The apply task: preflight, the download (skipped with a kept package), preparing, the
// install job; reports only through the status and `update` events.
void download_update(Updater& app, Release release, Package kept);

// Data operation, closing, peer link, then the engine (without entering maintenance).
InstallOutcome update_preflight(Updater& app);

// The fourteen steps; a failure among steps 4 to 10 first ends the data operation.
InstallOutcome install_update(Updater& app, const Release& release, const Package& package);

// The outcome into the `Service`: put off keeps the release and package; persistence
// failures keep them too and fail with code persistence; install failures drop them and
// fail with code install, restart required.
void apply_install_outcome(Updater& app, const InstallOutcome& outcome, const Release& release,
                           const Package& package);

}  // namespace varnell_app::updater
