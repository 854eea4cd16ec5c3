#pragma once

// What the updater needs of the build: the release endpoint and the signing key, the maker's
// host of the installer's address rule, the installer's name end, the installer program and
// the size limit. A check build (VARNELL_CHECK_HOOKS) may replace them for one run from a
// JSON file (`varnell --update-config FILE`). Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::updater::backend {

inline constexpr std::uint64_t kDefaultMaxPackageBytes = 536'870'912;

struct UpdateSettings {
  std::string endpoint;   // https:// with {{target}}, {{arch}}, {{current_version}}; empty: none
  std::string publicKey;  // the minisign key file as 152 Base64 characters; empty: none
  std::string makerHost;  // the installer's host, with ":port" when given
  std::string artifact = "x64-setup.exe";  // how the installer's name ends
  std::string installer;                   // the installer program's path; empty: none
  std::uint64_t maxBytes = kDefaultMaxPackageBytes;
  std::string caFile;  // a CA certificate trusted instead of the system's; empty: the system's
};

// Why this build cannot update itself: "development" without endpoint or key, "package"
// without an installer program (a distribution package is updated by its package manager),
// none otherwise.
std::optional<std::string_view> unsupported_reason(const UpdateSettings& settings);

// The endpoint with "{{target}}" = "linux", "{{arch}}" = "x86_64" and "{{current_version}}"
// replaced (each place it occurs).
std::string release_check_url(const UpdateSettings& settings, std::string_view current_version);

// The `--update-config` file: an object with `endpoint`, `publicKey`, `makerHost`,
// `artifact`, `installer`, `maxBytes` and `caFile`, each optional (absent keeps `base`'s
// value); unknown keys refused. Errors: "invalid update config: " and the JSON kit's text.
varnell_core::Result<UpdateSettings> read_update_config(std::string_view text, UpdateSettings base);

}  // namespace varnell_app::updater::backend
