#pragma once

// What the link is doing (`LinkMode`, under the link's mode lock) and the records of each
// mode: an attempt in progress, the sharing session with its admitted engineers, the follow
// of a driver. Lock order: the mode lock, then at most one of a sharing session's
// `engineers` or `last_driver_state` locks or a follow's `request_sender` lock (and inside
// that `pending_calls`); a watch cell's own lock innermost.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "async/oneshot.h"
#include "async/queue.h"
#include "async/watch.h"
#include "base/result.h"
#include "normalized/frame.h"
#include "remote/link_endpoints.h"

namespace varnell_core::remote {

// One complete framed link message, as a queue toward a peer holds it.
using LinkBuffer = std::vector<std::uint8_t>;
// A frame shared, never changed, by every engineer's cell that holds it.
using SharedFrame = std::shared_ptr<const normalized::Frame>;

// Messages waiting for one engineer's sender; one more and the engineer is too far behind.
inline constexpr std::size_t kEngineerQueueCapacity = 1024;

// One admitted engineer on the driver side, in the order of admission.
struct EngineerEntry {
  std::uint64_t id = 0;  // from the link's next_id
  std::string name;
  std::shared_ptr<EngineerConnection> connection;
  async::QueueSender<LinkBuffer> events;         // bounded, kEngineerQueueCapacity
  async::WatchSender<SharedFrame> newest_frame;  // the engineer's sender reads the other end
};

struct EngineerList {
  std::mutex mutex;  // guards entries and reserved; taken inside the mode lock only
  std::vector<EngineerEntry> entries;
  // Places held by hellos that passed every check and are being answered: counted with the
  // entries against the limit, so two hellos at once cannot both take the last place.
  std::size_t reserved = 0;
};

struct LastDriverState {
  std::mutex mutex;  // taken inside the mode lock only
  std::optional<std::string> text;
};

// Mode `Off`: no sharing, no driver, nothing in progress.
struct LinkOff {};

// Mode `Connecting`: a share start (`share_start`) or an engineer's connect runs outside the
// lock and later knows its own attempt by the identity of `cancel_flag`.
struct ConnectAttempt {
  std::shared_ptr<std::atomic<bool>> cancel_flag = std::make_shared<std::atomic<bool>>(false);
  bool share_start = false;
};

// Mode `Sharing`.
struct SharingSession {
  std::string code;  // the engineer code of this session
  std::shared_ptr<PeerEndpoint> endpoint;
  std::shared_ptr<EngineerList> engineers = std::make_shared<EngineerList>();
  std::shared_ptr<LastDriverState> last_driver_state = std::make_shared<LastDriverState>();
};

// The sending end of the live connection's queue toward the driver; empty while none is live.
struct RequestSenderSlot {
  std::mutex mutex;
  std::optional<async::QueueSender<LinkBuffer>> sender;
};

// Calls waiting for the driver's reply, by request id: the reply's JSON text or an error.
struct PendingCalls {
  std::mutex mutex;
  std::map<std::uint64_t, async::OneshotSender<Result<std::string>>> calls;
};

// Mode `Following`.
struct FollowState {
  std::string driver_id;   // the driver's endpoint id, 64 lower-case hex digits
  std::string generation;  // a random UUID v4 per established connection
  std::shared_ptr<PeerEndpoint> endpoint;
  std::shared_ptr<RequestSenderSlot> request_sender = std::make_shared<RequestSenderSlot>();
  std::shared_ptr<PendingCalls> pending_calls = std::make_shared<PendingCalls>();
  std::shared_ptr<std::atomic<bool>> cancel_flag;  // the attempt's, kept: set to end the session
};

using LinkMode = std::variant<LinkOff, ConnectAttempt, SharingSession, FollowState>;

// The link's mode, used under the link's mode lock, with a mark of whether it is `Sharing`
// that the fan-out reads before it takes the lock: an event or frame of a link that shares
// nothing costs no lock turn. Assignment is the one way to change the mode, and it keeps the
// mark; a fan-out that reads the mark while sharing starts or stops behaves as if it ran
// just before or just after.
class ModeCell {
 public:
  ModeCell& operator=(LinkMode mode) {
    mode_ = std::move(mode);
    sharing_.store(std::holds_alternative<SharingSession>(mode_), std::memory_order_release);
    return *this;
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&mode_);
  }
  template <class T>
  bool holds() const {
    return std::holds_alternative<T>(mode_);
  }
  // Without the lock: false while the mode is anything but Sharing.
  bool maybe_sharing() const { return sharing_.load(std::memory_order_acquire); }

 private:
  LinkMode mode_;
  std::atomic<bool> sharing_{false};
};

}  // namespace varnell_core::remote
