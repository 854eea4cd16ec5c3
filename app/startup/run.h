#pragma once

// The application builder behind `varnell`: the configuration, the data directory, the
// application and its plugins in their order (the device plugin; the dialog, file system,
// opener, notification, updater, global-shortcut and window-state services are the shell's
// own as they come), the setup hook, the bridge's two commands, the main window and the GUI
// event loop, then the exit path.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_app::startup {

inline constexpr std::string_view kBuildFailed = "error while building Varnell";

struct RunOptions {
  std::optional<std::filesystem::path> data_dir;       // --data-dir DIR
  std::optional<std::string> demo;                     // --demo [GAME]
  std::optional<std::filesystem::path> screenshot;     // --screenshot FILE
  std::uint64_t after_ms = 2000;                       // --after MS
  std::optional<std::filesystem::path> drive;          // --drive FILE (check builds)
  std::optional<std::filesystem::path> update_config;  // --update-config FILE (check builds)
  std::optional<std::string> maker_host;               // --maker-host HOST (check builds)
};

// The arguments after the program's name; the usage line's text when they do not read.
varnell_core::Result<RunOptions> read_run_options(const std::vector<std::string_view>& args);

// Builds and runs the application; the process's exit code. Failures before the loop print
// "error while building Varnell: " and the reason, and answer 1.
int run(const RunOptions& options);

}  // namespace varnell_app::startup
