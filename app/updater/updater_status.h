#pragma once

// The updater's snapshot shown to the main window: answered by the `updater_*` methods and
// pushed as the `update` event. Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_fwd.h"

namespace varnell_app::updater {

enum class UpdatePhase : std::uint8_t {
  Unsupported,
  Idle,
  Checking,
  Available,
  Downloading,
  Preparing,
  Installing,
  RestartRequired,
  Error,
};

// "unsupported", "idle", …, "restartRequired", "error".
std::string_view phase_name(UpdatePhase phase);

// UpdateBlocker values.
inline constexpr std::string_view kBlockSession = "session";
inline constexpr std::string_view kBlockRecording = "recording";
inline constexpr std::string_view kBlockRemote = "remote";
inline constexpr std::string_view kBlockMaintenance = "maintenance";
inline constexpr std::string_view kBlockClosing = "closing";

// UpdateErrorCode values.
inline constexpr std::string_view kCodeNetwork = "network";
inline constexpr std::string_view kCodeSignature = "signature";
inline constexpr std::string_view kCodePersistence = "persistence";
inline constexpr std::string_view kCodeInstall = "install";

inline constexpr std::size_t kMaxNotesChars = 16'384;  // Unicode scalar values
inline constexpr std::size_t kMaxDetailChars = 4'000;

struct AvailableUpdate {
  std::string version;
  std::optional<std::string> notes;  // cut to 16,384 characters
};

struct UpdateError {
  std::string code;
  std::string detail;  // cut to 4,000 characters
};

struct UpdaterStatus {
  UpdatePhase phase = UpdatePhase::Idle;
  std::string currentVersion;
  std::optional<AvailableUpdate> available;
  std::uint64_t downloadedBytes = 0;
  std::optional<std::uint64_t> totalBytes;
  std::optional<std::string> blocker;
  std::optional<std::string> unsupportedReason;
  std::optional<UpdateError> error;
  bool restartRequired = false;
};

// Checking, downloading, preparing, installing, or `restartRequired` set.
bool is_busy(const UpdaterStatus& status);

// The nine keys; absent values are null.
varnell_core::json::Value updater_status_value(const UpdaterStatus& status);
// {"t":"update","d":status}
std::string update_event_text(const UpdaterStatus& status);

}  // namespace varnell_app::updater
