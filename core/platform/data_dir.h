#pragma once

#include <filesystem>

// The operating-system layer: where the program keeps its data (and later its sockets and
// shared memory). Everything that reads the environment lives here.
namespace varnell_core::platform {

// The per-user data directory: "$XDG_DATA_HOME/com.varnell.app", else
// "$HOME/.local/share/com.varnell.app"; an unset, empty or relative variable is unusable.
// Without either, "varnell-appdata" in the system's temporary directory. Not created here.
// Reads the environment on every call; any thread (as long as nobody calls setenv).
std::filesystem::path data_dir();

}  // namespace varnell_core::platform
