#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gt7/udp/gt7_source.h"
#include "model/engine_status.h"

// The engine's side of the GT7 link: opening the source on `connectLive` and
// `findPlayStation`, and the reactions to what the source reports - search given up,
// repeated socket errors, a lost connection without auto-reconnect, a failed open.
namespace varnell_core::gt7::udp {

// Per engine step, on the engine thread (which owns the link; nothing locks):
//
//   auto datagrams = link.poll();
//   for (const auto& d : datagrams) {
//     auto got = pipeline.receive(d.bytes);          // decipher + decode
//     if (!got) { link.note_failure(); continue; }
//     if (auto found = link.note_packet(got->type, id, d.sender, !got->exact_size))
//       announce(*found);                             // the console's address text
//     pipeline.process(frame, settings);
//   }
//   link.end_step();
//   ... every 250 ms: link.status()
// What end_step closed, for the engine's notices and log.
enum class Gt7CloseReason : std::uint8_t {
  SearchGivenUp,  // no console answered the search
  SocketErrors,   // kGt7SocketErrorLimit socket errors in a row
  LostClosed,     // the connection was lost and auto-reconnect is off
};
struct Gt7Closed {
  Gt7CloseReason reason = Gt7CloseReason::SearchGivenUp;
  std::optional<platform::IpAddress> console;  // the console the source had
  std::optional<std::string> last_error;       // the source's last socket error text
};

class Gt7Link {
 public:
  explicit Gt7Link(const Gt7Environment& env = {});

  // Opens a source now (closing any open one); the error when it failed. A failed open is
  // logged ("cannot open UDP <port>: <error>"), shows UDP_PORT_BUSY ("conn.msg.portBusy") or
  // DISCONNECTED ("conn.msg.socketError"), without a last error, and, with auto-reconnect
  // and a console address, is tried again 3 s later (a search is not).
  std::optional<Gt7OpenError> connect(const Gt7SourceOptions& options, bool auto_reconnect);
  // Searches again with the open source; without one, opens a source without a console
  // address (which searches).
  void find_playstation(const Gt7SourceOptions& options, bool auto_reconnect);
  // Closes the source and cancels any pending open; the status becomes idle.
  void close();
  void set_auto_reconnect(bool on) { auto_reconnect_ = on; }
  // The settings' heartbeat interval for the open source and later opens.
  void set_heartbeat_interval(std::uint64_t interval_ms);

  bool is_open() const { return source_.has_value(); }
  Gt7Source* source() { return source_ ? &*source_ : nullptr; }

  // Opens when a retry or reopen is due, then polls the source (nothing without one).
  std::vector<Gt7Datagram> poll();
  // A datagram that did not decipher or decode.
  void note_failure();
  // A good packet; when it ends a search, the found console's address text.
  std::optional<std::string> note_packet(gt7::protocol::raw::PacketType type,
                                         std::uint32_t packet_id,
                                         const platform::SocketAddress& sender, bool unknown_size);
  // After the step's datagrams: closes on search given up ("conn.msg.notFound"), reopens
  // 1 s after 50 socket errors in a row (stops with "conn.msg.socketError" without a console
  // address), closes a lost connection when auto-reconnect is off ("conn.msg.lostClosed").
  // What it closed, if it closed the source.
  std::optional<Gt7Closed> end_step();

  // The link's members of the engine status.
  model::EngineStatus status();

 private:
  std::optional<Gt7OpenError> open_now(platform::MonotonicClock::time_point now);
  void close_with(model::EngineStatus shown);

  Gt7Environment env_;
  Gt7SourceOptions options_;
  bool auto_reconnect_ = true;
  std::optional<Gt7Source> source_;
  std::optional<platform::MonotonicClock::time_point> open_at_;  // a retry or reopen waiting
  model::EngineStatus shown_;  // the status while no source is open
};

}  // namespace varnell_core::gt7::udp
