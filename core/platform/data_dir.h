#pragma once

#include <filesystem>
#include <string_view>

// The operating-system layer: where the program keeps its data (and later its sockets and
// shared memory). Everything that reads the environment lives here.
namespace varnell_core::platform {

// The application identifier: the name of the data directory, and the identifier the
// application configuration must carry.
inline constexpr std::string_view kAppIdentifier = "com.varnell.app";

// The per-user data directory: "$XDG_DATA_HOME/com.varnell.app", else
// "$HOME/.local/share/com.varnell.app"; an unset, empty or relative variable is unusable.
// Without either, the home folder of the user's entry in the password database (never a
// shared temporary folder, which another local user could prepare in advance). Empty when
// none of them gives an absolute path; callers refuse that with kDataDirNotAbsolute. Not
// created here. Reads the environment on every call; any thread (as long as nobody calls
// setenv).
std::filesystem::path data_dir();

// The per-user cache directory, root of the backup staging folders:
// "$XDG_CACHE_HOME/com.varnell.app", else "$HOME/.cache/com.varnell.app"; an unset, empty or
// relative variable is unusable, and without either the path is empty (refused with
// kCacheDirNotAbsolute). Not created here. Reads the environment on every call.
std::filesystem::path cache_dir();

// The per-user configuration directory, home of what belongs to the user rather than to one
// data directory (the key that seals stored secrets): "$XDG_CONFIG_HOME/com.varnell.app", else
// "$HOME/.config/com.varnell.app", read as `cache_dir` reads its variables. Not created here.
std::filesystem::path config_dir();

inline constexpr std::string_view kCacheDirNotAbsolute = "cache directory must be an absolute path";

// The refusal of an empty or relative data directory, by the request entry and every tool.
inline constexpr std::string_view kDataDirNotAbsolute = "data directory must be an absolute path";

// The data directory with every symbolic link on its way resolved (its missing tail kept as
// given), or `dir` itself when it cannot be resolved. SQLite refuses a database path through
// any link, so the program resolves its data directory once at start and opens there; the
// files inside stay refused as links.
std::filesystem::path canonical_data_dir(const std::filesystem::path& dir);

// Whether `dir` may be used as the data directory: not empty and absolute.
inline bool usable_data_dir(const std::filesystem::path& dir) { return dir.is_absolute(); }

}  // namespace varnell_core::platform
