#pragma once

// The updater's service: the release check, the package download with its verification and
// the Linux installation, over the settings of this build. Every network call blocks its
// caller (the check's request, the apply task); the object holds only its settings and the
// clock, so any thread may use it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/updater/backend/release.h"
#include "app/updater/backend/update_settings.h"
#include "base/result.h"
#include "platform/monotonic_clock.h"

namespace varnell_app::updater::backend {

inline constexpr std::string_view kLogTarget = "varnell_app_lib::updater::backend";
inline constexpr std::chrono::seconds kCheckTimeout{10};
inline constexpr std::chrono::seconds kDownloadTimeout{900};
inline constexpr std::string_view kPackageTooLarge = "update package is too large";

// The downloaded installer, held once and shared without copying.
using Package = std::shared_ptr<const std::vector<std::uint8_t>>;

// A failure of the check or the download: a signature failure (the signature cannot be
// decoded, does not verify or names no or another version) or any other.
struct UpdateFailure {
  bool signature = false;
  std::string detail;
};

// The running byte count (saturating) and the announced length after each chunk.
using DownloadProgress =
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// Starts a program with its arguments: posix_spawn in a session of its own, no shell.
// Fails with the system's text.
using Spawner = std::function<varnell_core::Status<>(const std::vector<std::string>& argv)>;
varnell_core::Status<> spawn_detached(const std::vector<std::string>& argv);

class UpdateBackend {
 public:
  UpdateBackend(UpdateSettings settings, varnell_core::platform::MonotonicClock& clock,
                Spawner spawner = spawn_detached);

  const UpdateSettings& settings() const { return settings_; }

  // GET the release endpoint (10 s): none for 204, else the release document with its
  // signature decoded (a signature failure when it cannot be).
  varnell_core::Result<std::optional<Release>, UpdateFailure> check(
      std::string_view current_version) const;

  // GET the installer (900 s on the clock, at most maxBytes, else "update package is too
  // large"), then `verify`.
  varnell_core::Result<Package, UpdateFailure> download(const Release& release,
                                                        const DownloadProgress& progress) const;

  // The key, both signatures and the signed version, on these bytes.
  varnell_core::Status<UpdateFailure> verify(const Release& release,
                                             std::span<const std::uint8_t> package) const;

  // Verifies, writes the package as "<data_dir>/updates/<installer's name>" (mode 0600,
  // through the safe writer), reads it back and verifies that, then starts the installer
  // program with that path as its one argument. The path, or the failure's text.
  varnell_core::Result<std::filesystem::path> install(const Release& release,
                                                      const Package& package,
                                                      const std::filesystem::path& data_dir) const;

 private:
  UpdateSettings settings_;
  varnell_core::platform::MonotonicClock& clock_;
  Spawner spawner_;
};

// Runs this program again with its own arguments (/proc/self/exe, /proc/self/cmdline);
// returns only with the system's text when it cannot.
std::string restart_process();

}  // namespace varnell_app::updater::backend
