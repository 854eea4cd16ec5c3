/*
 * Starts a follow: it claims the link's mode with an attempt, connects without holding the mode
 * lock, then takes the lock again to see whether the attempt still owns the link. An owner turns
 * the mode into a follow and hands the connection to a session thread; otherwise whatever was
 * opened is closed again. The cancel flag, request slot and call table are created here and shared
 * by the link's follow state and the session, which is how the two sides reach each other
 * afterwards.
 */
#include "remote/follow/remote_connect.h"

#include <atomic>
#include <utility>

#include "remote/follow/engineer_session.h"
#include "remote/link_endpoints.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/wire/engineer_code.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace varnell_core::remote::follow {

namespace {

// The follow's endpoint as the link's `FollowState` holds it.
class FollowEndpoint final : public PeerEndpoint {
 public:
  explicit FollowEndpoint(std::shared_ptr<quic::Endpoint> endpoint)
      : endpoint_(std::move(endpoint)) {}
  void close() override { endpoint_->close(); }

 private:
  std::shared_ptr<quic::Endpoint> endpoint_;
};

// Two lower-case digits for each byte, high half first: the byte 0xA7 becomes "a7", and 0x05 keeps
// its leading zero.
std::string hex_id(const wire::EndpointId& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(id.size() * 2);
  for (std::uint8_t byte : id) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

struct Connected {
  std::shared_ptr<quic::Endpoint> endpoint;
  DriverConnection connection;
};

Result<Connected> bind_and_connect(RemoteLink& link, const wire::EngineerCode& code,
                                   std::string_view name, const ConnectLimits& limits) {
  quic::EndpointOptions options;
  options.bind_address = link.engineer_bind_address;
  options.server = false;
  auto bound = quic::Endpoint::bind(remote_runtime(link), std::move(options));
  if (!bound) return fail("cannot open the connection: " + bound.error());
  std::shared_ptr<quic::Endpoint> endpoint = std::move(*bound);
  auto connection = connect_to_driver(*endpoint, code.address, code.secret, name, limits);
  if (!connection) {
    // On failure the endpoint is not handed to the caller, so it has to be closed here.
    endpoint->close();
    return fail(std::move(connection).error());
  }
  return Connected{std::move(endpoint), std::move(*connection)};
}

}  // namespace

Result<std::string> remote_connect(const std::shared_ptr<RemoteLink>& link, std::string_view code,
                                   std::string_view name, const FollowOptions& options) {
  // Parsed before the disconnect, so a mistyped code returns its error and leaves a running follow
  // as it was.
  auto parsed = wire::parse_engineer_code(code);
  if (!parsed) return fail(parsed.error());
  remote_disconnect(*link);

  // The flag serves twice: its value says cancelled, and its address tells this attempt from a
  // later one.
  auto cancel_flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(link->mode_mutex);
    // The mode is checked under the lock even though a disconnect has just run, because another
    // thread may claim the link in between. Checking and claiming under one lock lets a single
    // attempt win.
    if (link->mode.holds<SharingSession>()) return fail(std::string(kStopSharingFirst));
    if (!link->mode.holds<LinkOff>()) return fail(std::string(kBusy));
    link->mode = ConnectAttempt{.cancel_flag = cancel_flag, .share_start = false};
  }
  const std::string engineer_name = util::cut_chars(name, kEngineerNameChars);
  auto request_sender = std::make_shared<RequestSenderSlot>();
  auto pending_calls = std::make_shared<PendingCalls>();
  emit_remote_status(*link, engineer_status("connecting"));

  // Runs without mode_mutex, so other threads can read or change the mode during the connect. That
  // is why ownership is decided anew below.
  auto outcome = bind_and_connect(*link, *parsed, engineer_name, options.limits);

  bool owns = false;
  bool publish_off = false;
  {
    std::lock_guard lock(link->mode_mutex);
    auto* attempt = link->mode.get_if<ConnectAttempt>();
    // Compares the pointers, not the flags' values: a newer attempt also sits in the mode as a
    // ConnectAttempt, but with a flag of its own, and must not be overwritten.
    if (attempt && attempt->cancel_flag == cancel_flag) {
      // The attempt still holds the link but was cancelled or could not connect, so it gives the
      // link back; publish_off then becomes true because owns stayed false.
      if (cancel_flag->load() || !outcome) {
        link->mode = LinkOff{};
      } else {
        FollowState follow;
        follow.driver_id = hex_id(parsed->address.id);
        follow.generation = util::new_uuid_v4();
        follow.endpoint = std::make_shared<FollowEndpoint>(outcome->endpoint);
        follow.request_sender = request_sender;
        follow.pending_calls = pending_calls;
        follow.cancel_flag = cancel_flag;
        link->mode = std::move(follow);
        // Set under the same lock as the mode and after it, so a thread that sees the flag and
        // then takes the lock does not find the attempt still there.
        link->following.store(true);
        owns = true;
      }
      publish_off = !owns;
    } else {
      // Ended by a disconnect, or replaced by a newer attempt that has already published its
      // own "connecting": the off status only when nothing claimed the link since.
      publish_off = link->mode.holds<LinkOff>();
    }
  }

  // The connect's own error is returned even if the attempt was also cancelled. Statuses are sent
  // after the lock is released.
  if (!outcome) {
    if (publish_off) emit_remote_status(*link, RemoteStatus{});
    return fail(std::move(outcome).error());
  }
  // The connect succeeded but the link is no longer this attempt's. No follow state refers to the
  // endpoint, so both it and the connection are shut down here.
  if (!owns) {
    outcome->connection.connection->close(0, "");
    close_endpoint_in_background(*link, std::make_shared<FollowEndpoint>(outcome->endpoint));
    if (publish_off) emit_remote_status(*link, RemoteStatus{});
    return fail(std::string(kCancelled));
  }

  const std::string driver = outcome->connection.driver;
  emit_remote_status(*link, engineer_status("connected", driver,
                                            connection_path_text(*outcome->connection.connection)));
  EngineerSession session;
  session.link = link;
  session.filter = std::make_shared<const DriverEventFilter>(link->engine_event_kinds);
  session.request_sender = request_sender;
  session.pending_calls = pending_calls;
  session.cancel_flag = cancel_flag;
  // The copy of the shared pointer keeps the endpoint alive for later reconnects, and it is the
  // same endpoint the follow state can close. Address, secret, name and limits are captured by
  // value because this function returns long before the last attempt.
  session.reconnect = [endpoint = outcome->endpoint, address = parsed->address,
                       secret = parsed->secret, engineer_name, limits = options.limits] {
    return connect_to_driver(*endpoint, address, secret, engineer_name, limits);
  };
  session.driver_name = driver;
  // Leaves the outcome's connection moved from, so the status above and the copy of the driver's
  // name have to come first.
  session.current = std::move(outcome->connection);
  session.policy = options.policy;
  start_engineer_session(std::move(session));
  return driver;
}

}  // namespace varnell_core::remote::follow
