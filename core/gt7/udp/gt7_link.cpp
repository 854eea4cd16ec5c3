/*
 * Holds at most one open UDP source to the console and decides when it is opened, closed or opened
 * again. A caller starts it through connect or find_playstation, then repeats poll, the two note
 * calls for the datagrams it got, and end_step, which judges the counters those calls left in the
 * source. Timed opens wait in open_at_ and happen only inside poll, so without polling no retry
 * runs. While a source is open the status is computed from it; otherwise the copy in shown_ is
 * returned.
 */
#include "gt7/udp/gt7_link.h"

#include "log/log.h"

namespace varnell_core::gt7::udp {
namespace {

using model::ConnectionState;
using model::EngineStatus;
using namespace std::chrono_literals;

constexpr std::string_view kLog = "varnell_core::gt7::udp";
constexpr auto kOpenRetry = 3s;
constexpr auto kReopenAfterErrors = 1s;

}  // namespace

Gt7Link::Gt7Link(const Gt7Environment& env) : env_(env) {}

std::optional<Gt7OpenError> Gt7Link::connect(const Gt7SourceOptions& options, bool auto_reconnect) {
  // The old socket must be gone before open_now binds, or the same local port could still be held
  // by this link itself.
  source_.reset();
  options_ = options;
  auto_reconnect_ = auto_reconnect;
  return open_now(env_.clock->now());
}

void Gt7Link::set_heartbeat_interval(std::uint64_t interval_ms) {
  // The value is kept as given; the source clamps it here and again at each later open.
  options_.heartbeat_interval_ms = interval_ms;
  if (source_) source_->set_heartbeat_interval(interval_ms);
}

void Gt7Link::find_playstation(const Gt7SourceOptions& options, bool auto_reconnect) {
  auto_reconnect_ = auto_reconnect;
  if (source_) {
    // An open source keeps its socket, port and mode, so `options` matters only when there is
    // none.
    start_playstation_search(*source_);
    return;
  }
  Gt7SourceOptions searching = options;
  searching.console.reset();
  connect(searching, auto_reconnect);
}

void Gt7Link::close() {
  source_.reset();
  open_at_.reset();
  shown_ = EngineStatus{};
  shown_.localPort = options_.local_port;
  shown_.mode = options_.mode;
}

std::optional<Gt7OpenError> Gt7Link::open_now(platform::MonotonicClock::time_point now) {
  // Each attempt uses up the waiting time; only a failure below sets a new one, so a success
  // leaves no stray reopen behind.
  open_at_.reset();
  auto opened = open_gt7_source(options_, env_);
  if (opened) {
    source_.emplace(std::move(opened).value());
    return std::nullopt;
  }
  Gt7OpenError error = std::move(opened).error();
  log::warn(kLog, "cannot open UDP " + std::to_string(options_.local_port) + ": " +
                      (error.port_busy ? std::string("port busy") : error.text));
  shown_ = EngineStatus{};
  shown_.localPort = options_.local_port;
  shown_.mode = options_.mode;
  if (options_.console) shown_.psIp = platform::ip_text(*options_.console);
  shown_.state = error.port_busy ? ConnectionState::UDP_PORT_BUSY : ConnectionState::DISCONNECTED;
  shown_.messageKey = error.port_busy ? "conn.msg.portBusy" : "conn.msg.socketError";
  // Only a known console is worth another try; a failed search waits for the user.
  if (auto_reconnect_ && options_.console) open_at_ = now + kOpenRetry;
  return error;
}

std::vector<Gt7Datagram> Gt7Link::poll() {
  // The returned error can be dropped: open_now has already logged it, updated shown_ and set the
  // next try if one is allowed.
  if (!source_ && open_at_ && env_.clock->now() >= *open_at_) open_now(env_.clock->now());
  if (!source_) return {};
  return poll_gt7_source(*source_);
}

void Gt7Link::note_failure() {
  if (source_) note_gt7_decrypt_failure(*source_);
}

std::optional<std::string> Gt7Link::note_packet(gt7::protocol::raw::PacketType type,
                                                std::uint32_t packet_id,
                                                const platform::SocketAddress& sender,
                                                bool unknown_size) {
  if (!source_) return std::nullopt;
  // Must be read before note_gt7_packet, which clears the searching flag as it adopts the sender.
  const bool was_searching = source_->searching();
  note_gt7_packet(*source_, type, packet_id, sender, unknown_size);
  if (!was_searching) return std::nullopt;
  std::string found = platform::ip_text(sender.ip);
  log::info(kLog, "GT7 console found at " + found);
  return found;
}

void Gt7Link::close_with(EngineStatus shown) {
  // Socket errors can end a source in the middle of a search, so the snapshot may still say
  // discovering.
  shown.discovering = false;
  shown_ = std::move(shown);
  source_.reset();
}

std::optional<Gt7Closed> Gt7Link::end_step() {
  if (!source_) return std::nullopt;
  Gt7Closed closed{Gt7CloseReason::SearchGivenUp, source_->console(), std::nullopt};
  // Taken while the source still exists; close_with destroys it, and this copy then becomes the
  // lasting status.
  EngineStatus shown = gt7_status_snapshot(*source_);
  closed.last_error = shown.lastError;
  shown.state = ConnectionState::DISCONNECTED;
  if (source_->search_given_up()) {
    shown.messageKey = "conn.msg.notFound";
    log::info(kLog, "no GT7 console answered the search");
  } else if (source_->consecutive_socket_errors() >= kGt7SocketErrorLimit) {
    closed.reason = Gt7CloseReason::SocketErrors;
    shown.messageKey = "conn.msg.socketError";
    log::warn(kLog, "GT7 link: " + std::to_string(kGt7SocketErrorLimit) +
                        " socket errors in a row: " + shown.lastError.value_or(""));
    // This reopen does not depend on auto_reconnect_, though a retry after a failed reopen does. A
    // console found by search is stored in the options, so the reopen goes straight to it instead
    // of searching.
    if (closed.console) {  // same console again, on a fresh socket
      options_.console = closed.console;
      open_at_ = env_.clock->now() + kReopenAfterErrors;
    }
  } else if (!auto_reconnect_ &&
             gt7_connection_state(*source_) == ConnectionState::CONNECTION_LOST) {
    closed.reason = Gt7CloseReason::LostClosed;
    shown.messageKey = "conn.msg.lostClosed";
    log::info(kLog, "GT7 connection lost; link closed (auto-reconnect is off)");
  } else {
    // With auto-reconnect on, a lost connection leaves the source open, and poll keeps sending
    // heartbeats until packets return.
    return std::nullopt;
  }
  close_with(std::move(shown));
  return closed;
}

EngineStatus Gt7Link::status() {
  if (source_) return gt7_status_snapshot(*source_);
  return shown_;
}

}  // namespace varnell_core::gt7::udp
