#pragma once

// The engineer's one attempt to reach a sharing driver: the QUIC connection to the code's
// address, the hello on the link's one stream and the driver's answer. Keeps nothing between
// attempts; the caller retries and reports.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/wire/engineer_code.h"

namespace varnell_core::remote {

struct DriverConnection {
  std::shared_ptr<quic::Connection> connection;
  std::shared_ptr<quic::SendHalf> send;     // the hello written; every later message
  std::shared_ptr<quic::RecvHalf> receive;  // just past the answer
  std::string driver;                       // the accept's `driver`, or empty
  std::vector<std::uint8_t> answer;         // the accept's payload as it came
};

struct ConnectLimits {
  std::chrono::milliseconds connect{20'000};  // to make the connection
  std::chrono::milliseconds answer{10'000};   // for the answer, from the end of the hello
};

// "timeout" (either limit), "unreachable: " and the reason the connection failed (a driver
// whose key is not the code's: "unreachable: peer key does not match the code"), the write
// and read texts of the wire, a reject's reason or "rejected", "unexpected answer".
Result<DriverConnection> connect_to_driver(quic::Endpoint& endpoint,
                                           const wire::EndpointAddress& driver,
                                           const wire::ShareSecret& secret, std::string_view name,
                                           ConnectLimits limits = {});

// "direct" once the handshake completed over an IP path, else "connecting" (no relays).
std::string connection_path_text(const quic::Connection& connection);

}  // namespace varnell_core::remote
