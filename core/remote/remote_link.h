#pragma once

// The driver-engineer link as the shell sees it. This is the link's least form: it is always
// off (neither sharing nor following), shares nothing with engineers and keeps the engine's
// command sender for the link's own commands. The sharing and following sides fill these
// same operations; the shell that calls them does not change.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/command/command.h"
#include "json/json_fwd.h"
#include "normalized/frame.h"
#include "normalized/latest_frame_slot.h"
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
             std::shared_ptr<normalized::LatestFrameSlot> frames)
      : data_dir_(std::move(data_dir)), sink_(std::move(sink)), frames_(std::move(frames)) {}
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
  std::shared_ptr<normalized::LatestFrameSlot> frames_;
  std::mutex mutex_;  // guards what follows; held for a copy or a swap only
  std::optional<EngineSender> engine_;
  RemoteStatus status_;
};

// The link, off. `windows_mode` is the flag the shell passes as true (the link delivers a
// followed driver's events to the windows through `sink`).
std::shared_ptr<RemoteLink> new_remote_link(std::filesystem::path data_dir, EventSink sink,
                                            std::shared_ptr<normalized::LatestFrameSlot> frames,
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

// {"role":"off"|"sharing"|"engineer"}: the answer of `remote_status`.
json::Value remote_status_json(const RemoteStatus& status);

// The proxy's refusal of a data-changing method while the app follows a driver.
inline constexpr std::string_view kNotWhileFollowing = "notWhileFollowing";

// Ends driver-side sharing (nothing is shared yet).
void remote_share_stop(RemoteLink& link);
// Returns the link to off from following a driver (the flag is cleared).
void remote_disconnect(RemoteLink& link);

}  // namespace varnell_core::remote
