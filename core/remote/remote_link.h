#pragma once

// The driver-engineer link as the shell sees it: the app's one `RemoteLink`, created at
// start-up and shared for the life of the process by the shell, its engine host, the request
// rows and every task of the link. It holds the link's mode, its last published status, its
// own runtime (threads "gt7-remote", built on first use) and the handles its parts share.
// Each lock guards its own field only and is held for a swap, a copy or one fan-out; the
// order is mode first (link_mode.h), and status, engine, driver state and the runtime's
// once-flag are taken alone.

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
#include <vector>

#include "async/queue.h"
#include "async/runtime.h"
#include "engine/command/command.h"
#include "json/json_fwd.h"
#include "normalized/frame.h"
#include "normalized/latest_frame_slot.h"
#include "remote/link_endpoints.h"
#include "remote/link_mode.h"
#include "remote/remote_status.h"
#include "remote/wire/link_stream.h"
#include "util/channel.h"

namespace varnell_core::remote {

// What the link hands the shell for the windows: one event text ({"d":…,"t":…}), the callee
// becoming its owner. Called on whichever thread publishes, outside the link's locks.
using EventSink = std::function<void(std::string text)>;
using EngineSender = util::ChannelSender<engine::Command>;

struct RemoteLink {
  RemoteLink(std::filesystem::path dir, EventSink event_sink,
             std::shared_ptr<normalized::LatestFrameSlot> frame_slot, bool relays)
      : data_dir(std::move(dir)),
        sink(std::move(event_sink)),
        frames(std::move(frame_slot)),
        relay_enabled(relays) {}
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;
  ~RemoteLink();

  const std::filesystem::path data_dir;  // engineers' requests run against it
  const EventSink sink;
  // While following, the driver's frames are posted here for the windows.
  const std::shared_ptr<normalized::LatestFrameSlot> frames;
  // Whether the endpoints the link binds use the network's public relay servers.
  const bool relay_enabled;
  // The address a share endpoint binds: every interface in the program; tools and tests set
  // 127.0.0.1 right after creating the link, before anything shares.
  std::string share_bind_address = "0.0.0.0";
  // The same for the endpoint a follow of a driver binds.
  std::string engineer_bind_address = "0.0.0.0";
  // The engine's event kinds, which a followed driver's events must carry to reach the
  // windows (besides its "driverState"). Set by the composition root right after creating
  // the link, as the link does not know the engine's table.
  std::vector<std::string> engine_event_kinds;

  // Built once by remote_runtime; never replaced while the link lives.
  std::once_flag runtime_once;
  std::unique_ptr<async::Runtime> runtime;

  std::mutex engine_mutex;  // guards engine
  std::optional<EngineSender> engine;

  std::mutex mode_mutex;  // guards mode; the first lock of every fan-out
  ModeCell mode;

  std::mutex status_mutex;  // guards status, held for one comparison and one copy
  RemoteStatus status;
  // Orders the "remote" events as their statuses were stored: two publications at once end
  // with the windows showing the status stored last. Reentrant, so a sink may publish.
  std::recursive_mutex sink_order_mutex;

  // Ids of admitted engineers and of requests sent to a driver: 1, 2, 3, … (fetch_add).
  std::atomic<std::uint64_t> next_id{1};

  std::mutex driver_state_mutex;  // guards followed_driver_state
  // The newest "driverState" event text of the followed driver.
  std::optional<std::string> followed_driver_state;

  // Set while the app follows a driver. Written under the mode lock only; read without a
  // lock by the shell's engine host for every frame and event, so a frame or event emitted
  // while it changes may go either way.
  std::atomic<bool> following{false};
};

// The link, off: no runtime yet, no engine sender, status off, next_id 1. The program and
// `varnell-devtools shell` pass `relay_enabled` true.
std::shared_ptr<RemoteLink> new_remote_link(std::filesystem::path data_dir, EventSink sink,
                                            std::shared_ptr<normalized::LatestFrameSlot> frames,
                                            bool relay_enabled);

// Keeps a clone of the engine's command sender, replacing (and closing) an earlier one.
void set_remote_engine_sender(RemoteLink& link, EngineSender sender);

// The next id of next_id.
std::uint64_t next_remote_id(RemoteLink& link);

// The link's runtime: two workers and a blocking pool of four threads (a bounded job queue
// beside them), every thread "gt7-remote"; built by the first caller, the others waiting for
// it. A runtime that cannot be built ends the program with "remote runtime". Callers block
// their own thread on it or spawn onto it, never block one of its threads.
async::Runtime& remote_runtime(RemoteLink& link);

// Sends `command` to the engine through the installed sender; without one, or once the
// engine has ended, the command is dropped. Nothing is reported.
void send_engine_command(RemoteLink& link, engine::Command command);

// Closes `endpoint` on the link's runtime (building it if need be) and returns at once;
// nobody waits for the close or reads its outcome.
void close_endpoint_in_background(RemoteLink& link, std::shared_ptr<PeerEndpoint> endpoint);

// Stores `status` as the link's; when it differs from the stored one, hands the "remote"
// event to the sink, outside the status lock, in the order of storing.
void emit_remote_status(RemoteLink& link, RemoteStatus status);

// A copy of the status taken under the status lock.
RemoteStatus remote_status_snapshot(RemoteLink& link);

// The answer of the `remote_status` request: the status JSON of a snapshot; while the role
// is engineer, the followed driver's newest driver-state event, if any, first goes to the
// sink again.
json::Value remote_status_answer(RemoteLink& link);

// The proxy's refusal of a data-changing method while the app follows a driver.
inline constexpr std::string_view kNotWhileFollowing = "notWhileFollowing";

// How long after a stop the share endpoint is closed, so the engineers' closes leave first.
inline constexpr std::chrono::milliseconds kShareEndpointCloseDelay{200};

// Ends driver-side sharing. A share start still binding gets its cancel flag set and the mode
// goes off (the start answers "cancelled"); while sharing, the mode goes off, every listed
// engineer is taken out and closed with code 2 "sharing stopped", the endpoint is closed
// 200 ms later in the background, "sharing stopped" is logged and the off status emitted.
// Other modes are left alone. Waits for nothing but its short lock sections; any thread.
void remote_share_stop(RemoteLink& link);

// Closes `endpoint` on the link's runtime after `delay`; nobody waits for it.
void close_endpoint_later(RemoteLink& link, std::shared_ptr<PeerEndpoint> endpoint,
                          std::chrono::milliseconds delay);

// Ends an engineer's connection attempt (its flag set, mode off, the off status) or the
// follow of a driver (the session's flag set, its queue toward the driver closed, its
// endpoint closed in the background, `following` cleared, the driver state emptied, the off
// status, then `requestSnapshot` to the engine with no link lock held). Leaves off, sharing
// and a share start alone. Never fails.
void remote_disconnect(RemoteLink& link);

// Starts the engineer side's writer of one connection on the link's runtime: writes the
// queued framed messages to `stream` in queue order, each whole; ends when the queue is
// closed and empty or at the first failed write (the error dropped, what is queued never
// written), then finishes the stream and lets it go.
void spawn_request_writer(RemoteLink& link, async::QueueReceiver<LinkBuffer> queue,
                          std::shared_ptr<wire::LinkSendStream> stream);

// While sharing: the event text framed once as a kind-4 link message and a copy offered to
// every engineer's queue without waiting; a closed queue is skipped, a full one has its
// engineer's connection closed with code 3 "too far behind". Otherwise nothing. On the
// engine thread and the request threads; holds the mode and engineers locks throughout.
void broadcast_to_engineers(RemoteLink& link, std::string_view text) noexcept;

// While sharing with at least one engineer: one shared copy of the frame becomes every
// engineer's newest frame (its cell's version advanced, its reader woken). Otherwise nothing
// is copied: sharing with no engineers it costs two lock turns, not sharing none (the
// mode's mark). On the engine thread.
void publish_frame_to_engineers(RemoteLink& link, const normalized::Frame& frame) noexcept;

// The receiving ends of a new engineer's queue and frame cell, for its sender.
struct EngineerEnds {
  std::uint64_t id = 0;
  async::QueueReceiver<LinkBuffer> events;
  async::WatchReceiver<SharedFrame> newest_frame;
};

// A new entry for an admitted engineer (id from next_id, a queue of
// kEngineerQueueCapacity, an empty frame cell) and the ends its sender reads. The caller
// appends the entry to the sharing session's list.
std::pair<EngineerEntry, EngineerEnds> make_engineer_entry(
    RemoteLink& link, std::string name, std::shared_ptr<EngineerConnection> connection);

// While sharing, publishes the sharing status: the session's code and one EngineerInfo per
// entry (id, name, the connection's path) in list order. Otherwise nothing.
void refresh_sharing_status(RemoteLink& link);

}  // namespace varnell_core::remote
