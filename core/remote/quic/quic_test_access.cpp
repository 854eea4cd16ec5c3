/*
 * Splits a client connection attempt into starting it and flushing it, each under the endpoint's
 * lock, so that a test can stop between the two.
 */
#include "remote/quic/quic_test_access.h"

#include <cstring>

#include "remote/quic/quic_private.h"

namespace varnell_core::remote::quic {

Result<std::shared_ptr<Connection>> EndpointTestAccess::start_attempt(
    Endpoint& endpoint, const wire::EndpointAddress& address) {
  if (address.ips.empty() || address.ips[0].family != 0) return fail("no direct IPv4 address");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  std::memcpy(&to.sin_addr.s_addr, address.ips[0].bytes.data(), 4);
  to.sin_port = htons(address.ips[0].port);
  auto& ep = *endpoint.state_;
  EndpointLock lock(ep);
  VARNELL_ASSIGN_OR_RETURN(auto c, ep.start_connection(false, to, nullptr, ep.options.alpn));
  // The expected peer id is set under the lock that started the connection, so it is in place
  // before send() can flush anything.
  c->pinned = address.id;
  return std::make_shared<Connection>(c);
}

void EndpointTestAccess::send(Connection& connection) {
  auto& c = *connection.state_;
  EndpointLock lock(*c.ep);
  c.ep->flush(c);
}

}  // namespace varnell_core::remote::quic
