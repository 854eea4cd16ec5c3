#pragma once

// The driver's side of one engineer's connection, from the handshake to the departure: the
// hello within 10 s, the checks (secret, channel registry, four engineers at most), the
// reject or the accept, the registration with its sender, the request loop and the removal.
//
// Threads: each connection runs on a thread of the share's accept loop, which blocks on the
// connection's reads; requests run as jobs on the link runtime's blocking pool, at most 16 of
// one engineer's at once (the loop stops reading until one ends, and QUIC's flow control then
// holds the engineer back).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async/semaphore.h"
#include "remote/link_endpoints.h"
#include "remote/link_mode.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/share/engineer_sender.h"
#include "remote/share/request_relay.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::remote::share {

// The link's log target: an engineer's arrival and departure, sharing started.
inline constexpr std::string_view kLogTarget = "gt7::remote";

// The close codes and reasons of admission.
inline constexpr std::uint64_t kCloseAdmission = 1;
inline constexpr std::string_view kNoHelloReason = "no hello";
inline constexpr std::string_view kBadCodeReason = "bad code";
// One engineer's requests running or waiting for the pool at once.
inline constexpr std::size_t kRequestsInFlight = 16;

struct AdmissionLimits {
  std::chrono::milliseconds handshake{10'000};
  std::chrono::milliseconds hello{10'000};  // from the handshake's end to the hello read
  std::chrono::milliseconds reject_pause{300};
  std::chrono::milliseconds telemetry_period = kTelemetryPeriod;
};

// What every connection of one share is handed; made when sharing starts, never changed.
struct AdmissionContext {
  std::shared_ptr<RemoteLink> link;
  std::string driver_name;  // at most 40 characters
  wire::ShareSecret secret{};
  std::shared_ptr<EngineerList> engineers;
  std::shared_ptr<LastDriverState> last_driver_state;
  RelayServices relay;
  AdmissionLimits limits;
};

// The engineer's stream halves and connection as the session uses them: the QUIC ones, or
// in-memory doubles in tests and the fuzz target.
struct EngineerStreams {
  std::shared_ptr<wire::LinkReceiveStream> receive;
  std::shared_ptr<wire::LinkSendStream> send;
  std::shared_ptr<EngineerConnection> connection;
  // Bounds the reads from now on (none: no bound); empty for streams that never wait.
  std::function<void(std::optional<std::chrono::steady_clock::time_point>)> set_read_deadline;
};

// The whole session on the calling thread. Before admission: no hello by `started` + the
// hello limit (or a bad length) closes with code 1 "no hello"; a failed check answers the
// reject, finishes the stream, pauses and, for badCode only, closes with code 1 "bad code";
// nothing of the driver's is sent and nothing is logged. A place is reserved with the check
// for four engineers and given back if the accept cannot be written. `permit` is let go at
// admission. Returns when the engineer's reads end and its entry is removed.
void driver_engineer_session(const AdmissionContext& context, EngineerStreams streams,
                             std::optional<async::Permit> permit,
                             std::chrono::steady_clock::time_point started);

// The accept loop's handler for one attempt: the handshake within its limit (else the attempt
// is dropped silently), the engineer's stream within what is left of the hello limit (else
// close 1 "no hello"), then driver_engineer_session over the QUIC halves.
void accept_engineer_connection(const std::shared_ptr<const AdmissionContext>& context,
                                quic::Incoming incoming, async::Permit permit);

// An engineer's QUIC connection as the link's entries hold it.
std::shared_ptr<EngineerConnection> engineer_connection(
    std::shared_ptr<quic::Connection> connection);

}  // namespace varnell_core::remote::share
