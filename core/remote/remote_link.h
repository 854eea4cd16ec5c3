#pragma once

// The driver-engineer link as the shell sees it. This is the link's least form: it is always
// off (neither sharing nor following), shares nothing with engineers and keeps the engine's
// command sender for the link's own commands. The sharing and following sides fill these
// same operations; the shell that calls them does not change.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/bridge.h"
#include "engine/command/command.h"
#include "gate/app_data_gate.h"
#include "normalized/frame.h"
#include "remote/latest_frame_slot.h"
#include "util/channel.h"

namespace varnell_core::remote {

// What the link hands the shell for the windows: one event text ({"t":…,"d":…}).
using EventSink = std::function<void(std::string text)>;
using EngineSender = util::ChannelSender<engine::Command>;

// The link's role, as the "remote" event and `remote_status` tell it.
enum class RemoteRole : std::uint8_t { Off = 0, Sharing = 1, Engineer = 2 };

struct RemoteStatus {
  RemoteRole role = RemoteRole::Off;
};

// Shared by the shell, its engine host and the link's own threads; lives as long as the app.
class RemoteLink {
 public:
  RemoteLink(std::filesystem::path data_dir, EventSink sink,
             std::shared_ptr<LatestFrameSlot> frames)
      : data_dir_(std::move(data_dir)), sink_(std::move(sink)), frames_(std::move(frames)) {}

  // The app-data write gate of the process, shared with the shell and the backup code.
  const std::shared_ptr<gate::AppDataGate> app_data_gate = gate::AppDataGate::create();
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;

  // Set while the app follows a driver as an engineer; read without a lock by the shell's
  // engine host, so a frame or event emitted while it changes may go either way.
  std::atomic<bool> following{false};

 private:
  friend void set_remote_engine_sender(RemoteLink& link, EngineSender sender);
  friend RemoteStatus remote_status_snapshot(RemoteLink& link);

  std::filesystem::path data_dir_;
  EventSink sink_;
  std::shared_ptr<LatestFrameSlot> frames_;
  std::mutex mutex_;  // guards what follows; held for a copy or a swap only
  std::optional<EngineSender> engine_;
  RemoteStatus status_;
};

// The link, off. `windows_mode` is the flag the shell passes as true (the link delivers a
// followed driver's events to the windows through `sink`).
std::shared_ptr<RemoteLink> new_remote_link(std::filesystem::path data_dir, EventSink sink,
                                            std::shared_ptr<LatestFrameSlot> frames,
                                            bool windows_mode);

// Keeps a clone of the engine's command sender, replacing an earlier one.
void set_remote_engine_sender(RemoteLink& link, EngineSender sender);

// While the app shares its session, a copy of the event text for every connected engineer;
// otherwise nothing. Nothing is shared yet, so nothing is queued.
inline void broadcast_to_engineers(RemoteLink& /*link*/, std::string_view /*text*/) noexcept {}

// While the app shares with at least one engineer, the frame becomes their newest telemetry
// frame; otherwise nothing. Nothing is shared yet.
inline void publish_frame_to_engineers(RemoteLink& /*link*/,
                                       const normalized::Frame& /*frame*/) noexcept {}

// A copy of the status taken under the link's lock.
RemoteStatus remote_status_snapshot(RemoteLink& link);

// How long a data operation waits for the running writers to give their permits back.
inline constexpr std::chrono::seconds kExclusiveWait{12};

// Begin (true): closes the gate to new writers and waits up to `wait` for the running ones
// ("timed out waiting for app data writes"), then refuses while the app follows a driver
// ("backup unavailable while following a driver"); the gate stays closed on a failure until
// the caller ends the operation. End (false): reopens the gate.
Status<> data_operation_guard(RemoteLink& link, bool begin,
                              std::chrono::nanoseconds wait = kExclusiveWait);

// The proxy's refusal of a data-changing method while the app follows a driver.
inline constexpr std::string_view kNotWhileFollowing = "notWhileFollowing";

// The peer link's own methods: `remote_status` ({"role":"off"}), `remote_share_stop` and
// `remote_disconnect` (null); while following, the four backup methods (`backup_export`,
// `backup_preview`, `backup_restore`, `backup_discard`) answer kNotWhileFollowing; every other
// method is not handled (nothing is forwarded to a driver yet).
bridge::BridgeOutcome remote_request(RemoteLink& link, std::string_view method,
                                     const json::Value& params);

// Ends driver-side sharing (nothing is shared yet).
void remote_share_stop(RemoteLink& link);
// Returns the link to off from following a driver (the flag is cleared).
void remote_disconnect(RemoteLink& link);

}  // namespace varnell_core::remote
