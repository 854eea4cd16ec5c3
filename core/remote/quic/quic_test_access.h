#pragma once

// For the white-box tests of this folder's connections: what connect() does for each of its
// attempts, a step at a time, so that a connection whose handshake has not completed can be
// held and looked at. Nothing else calls these.

#include <memory>

#include "remote/quic/quic_endpoint.h"

namespace varnell_core::remote::quic {

struct EndpointTestAccess {
  // A client connection to the first direct entry of `address`, started but with nothing sent.
  static Result<std::shared_ptr<Connection>> start_attempt(Endpoint& endpoint,
                                                           const wire::EndpointAddress& address);
  // Sends what the connection has to send (its first flight, at first).
  static void send(Connection& connection);
};

}  // namespace varnell_core::remote::quic
