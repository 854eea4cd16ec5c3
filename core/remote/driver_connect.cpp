/*
 * Makes one attempt to join a driver, strictly in order: connect, open a two-way stream, write the
 * hello, read one answer. Each step returns its error text at once, and the connection is handed
 * to the caller only after an accept. The connect and the wait for the answer have separate time
 * limits.
 */
#include "remote/driver_connect.h"

#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/registry_hash.h"

namespace varnell_core::remote {

Result<DriverConnection> connect_to_driver(quic::Endpoint& endpoint,
                                           const wire::EndpointAddress& driver,
                                           const wire::ShareSecret& secret, std::string_view name,
                                           ConnectLimits limits) {
  auto connected = endpoint.connect(driver, quic::kLinkAlpn, limits.connect);
  if (!connected) {
    // Kept bare, without the "unreachable: " prefix, so both limits report the same text.
    if (connected.error() == "timeout") return fail("timeout");
    return fail("unreachable: " + connected.error());
  }
  DriverConnection out;
  out.connection = *connected;
  VARNELL_ASSIGN_OR_RETURN(auto stream, out.connection->open_bi());
  out.send = stream.send;
  out.receive = stream.recv;

  const std::string hello = wire::write_engineer_hello({.name = std::string(name),
                                                        .registry = wire::registry_hash(),
                                                        .secret = wire::secret_text(secret)});
  const auto framed = wire::encode_link_message(
      wire::LinkKind::Hello,
      std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()));
  VARNELL_TRY(wire::write_link_message(*out.send, framed));

  // An absolute instant, taken after the hello is written, so time spent connecting does not
  // shorten the wait.
  out.receive->set_deadline(std::chrono::steady_clock::now() + limits.answer);
  auto answer = wire::read_link_message(*out.receive, wire::kHandshakeLimit);
  const bool timed_out = out.receive->timed_out();
  // The stream goes on to the caller after an accept, so the answer's deadline must not stay on
  // it.
  out.receive->set_deadline(std::nullopt);
  // Checked ahead of the read's own error, so that an expired wait reports "timeout".
  if (timed_out) return fail("timeout");
  if (!answer) return fail(answer.error());
  switch (static_cast<wire::LinkKind>(answer->kind)) {
    case wire::LinkKind::Accept:
      // Read before the next line moves the payload away.
      out.driver = wire::read_accept_driver(answer->payload);
      out.answer = std::move(answer->payload);
      return out;
    case wire::LinkKind::Reject:
      return fail(wire::read_reject_reason(answer->payload).value_or("rejected"));
    default: return fail("unexpected answer");
  }
}

std::string connection_path_text(const quic::Connection& connection) { return connection.path(); }

}  // namespace varnell_core::remote
