#pragma once

// The TLS side of the QUIC layer, for this folder's .cpp files only: the endpoint's Ed25519
// identity in a self-signed certificate and the GnuTLS sessions ngtcp2 drives.

#include <gnutls/gnutls.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "remote/wire/endpoint_ticket.h"

namespace varnell_core::remote::quic {

// A fresh key pair and its certificate, made at every bind. Owned by its endpoint.
struct Identity {
  gnutls_certificate_credentials_t credentials = nullptr;
  wire::EndpointId id{};  // the raw Ed25519 public key
  Identity() = default;
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  ~Identity();
};

Result<std::unique_ptr<Identity>> make_identity();

// A server session presenting `identity`, requiring `alpn`; or a client session offering
// `alpn` whose certificate check is `verify` (GnuTLS's verify function). No tickets, no
// early data.
Result<gnutls_session_t> make_server_session(const Identity& identity, std::string_view alpn);
Result<gnutls_session_t> make_client_session(std::string_view alpn,
                                             gnutls_certificate_verify_function* verify);

// The peer's certificate key when it is an Ed25519 key, else nothing.
std::optional<wire::EndpointId> peer_ed25519_key(gnutls_session_t session);

// Whether the session settled on exactly `alpn`.
bool alpn_is(gnutls_session_t session, std::string_view alpn);

}  // namespace varnell_core::remote::quic
