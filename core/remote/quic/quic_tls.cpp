/*
 * Builds the TLS half of a QUIC connection on GnuTLS: a self-signed Ed25519 certificate made in
 * memory, the sessions that present or check one, and the questions asked of a session afterwards.
 * The raw public key serves as the endpoint's id, so peer_ed25519_key() on one side reads back
 * what make_identity() stored in `id` on the other. Both session makers end in configure(), which
 * frees the session when it fails. A server session only borrows the identity's credentials, so
 * the identity must outlive it.
 */
#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <optional>

#include "remote/quic/quic_private.h"

namespace varnell_core::remote::quic {
namespace {

// TLS 1.3 only, with the suites QUIC allows; no middlebox compatibility records.
constexpr const char* kPriority =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305:"
    "-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:%DISABLE_TLS13_COMPAT_MODE";

std::string tls_text(int code) { return gnutls_strerror(code); }

Failure<std::string> tls_error(std::string_view what, int code) {
  return fail(std::string(what) + ": " + tls_text(code));
}

// Frees whichever handles were made on every return from make_identity(), early or late. The null
// defaults let it run when only the key exists.
struct Certificate {
  gnutls_x509_crt_t crt = nullptr;
  gnutls_x509_privkey_t key = nullptr;
  ~Certificate() {
    if (crt) gnutls_x509_crt_deinit(crt);
    if (key) gnutls_x509_privkey_deinit(key);
  }
};

// Takes over `session`: a failure here has already freed it, so callers return the result as it is
// and must not free it again.
Result<gnutls_session_t> configure(gnutls_session_t session, std::string_view alpn,
                                   unsigned alpn_flags) {
  int rv = gnutls_priority_set_direct(session, kPriority, nullptr);
  if (rv != 0) {
    gnutls_deinit(session);
    return tls_error("tls priorities", rv);
  }
  // GnuTLS wants a non-const pointer but only copies the name during the call, so the cast is
  // harmless and `alpn` need not outlive it.
  gnutls_datum_t protocol{reinterpret_cast<unsigned char*>(const_cast<char*>(alpn.data())),
                          static_cast<unsigned>(alpn.size())};
  rv = gnutls_alpn_set_protocols(session, &protocol, 1, alpn_flags);
  if (rv != 0) {
    gnutls_deinit(session);
    return tls_error("tls protocols", rv);
  }
  return session;
}

}  // namespace

Identity::~Identity() {
  if (credentials) gnutls_certificate_free_credentials(credentials);
}

Result<std::unique_ptr<Identity>> make_identity() {
  Certificate cert;
  int rv = gnutls_x509_privkey_init(&cert.key);
  if (rv == 0) rv = gnutls_x509_privkey_generate(cert.key, GNUTLS_PK_EDDSA_ED25519, 0, 0);
  if (rv != 0) return tls_error("key", rv);

  gnutls_datum_t x{}, y{}, k{};
  gnutls_ecc_curve_t curve{};
  rv = gnutls_x509_privkey_export_ecc_raw(cert.key, &curve, &x, &y, &k);
  if (rv != 0) return tls_error("key", rv);
  auto identity = std::make_unique<Identity>();
  // The size is judged and the key copied before the buffers are freed, but a wrong size is
  // reported only after that, so that path leaks nothing.
  const bool sized = x.size == identity->id.size();
  if (sized) std::memcpy(identity->id.data(), x.data, x.size);
  gnutls_free(x.data);
  gnutls_free(y.data);
  // `k` is the private key; it is wiped before the memory is given back. gnutls_memset is used
  // because a plain memset before a free may be optimised away.
  if (k.data) gnutls_memset(k.data, 0, k.size);
  gnutls_free(k.data);
  if (!sized) return fail("key: not an Ed25519 key");

  // From here each call runs only while `rv` is 0, so the first failure skips the rest and its
  // code is the one reported.
  rv = gnutls_x509_crt_init(&cert.crt);
  if (rv == 0) rv = gnutls_x509_crt_set_version(cert.crt, 3);
  std::array<unsigned char, 16> serial{};
  if (rv == 0) rv = gnutls_rnd(GNUTLS_RND_NONCE, serial.data(), serial.size());
  serial[0] &= 0x7f;  // a positive serial number
  if (rv == 0) rv = gnutls_x509_crt_set_serial(cert.crt, serial.data(), serial.size());
  const std::time_t now = std::time(nullptr);
  // Valid from one hour before `now` until 365 days after it, which is 365 * 24 * 3600 =
  // 31,536,000 seconds.
  if (rv == 0) rv = gnutls_x509_crt_set_activation_time(cert.crt, now - 3600);
  if (rv == 0) rv = gnutls_x509_crt_set_expiration_time(cert.crt, now + 365L * 24 * 3600);
  static constexpr char kName[] = "varnell endpoint";
  // The length leaves out the terminating zero: `sizeof kName` is 17, the name 16 characters.
  if (rv == 0)
    rv = gnutls_x509_crt_set_dn_by_oid(cert.crt, GNUTLS_OID_X520_COMMON_NAME, 0, kName,
                                       sizeof kName - 1);
  if (rv == 0) rv = gnutls_x509_crt_set_key(cert.crt, cert.key);
  // Signing comes last because the signature covers all the fields set above. The certificate is
  // its own issuer, and Ed25519 goes with SHA-512.
  if (rv == 0) rv = gnutls_x509_crt_sign2(cert.crt, cert.crt, cert.key, GNUTLS_DIG_SHA512, 0);
  if (rv != 0) return tls_error("certificate", rv);

  rv = gnutls_certificate_allocate_credentials(&identity->credentials);
  // The credentials keep their own copies of the certificate and key, so `cert` can free its
  // handles on return.
  if (rv == 0) rv = gnutls_certificate_set_x509_key(identity->credentials, &cert.crt, 1, cert.key);
  if (rv != 0) return tls_error("certificate", rv);
  return identity;
}

Result<gnutls_session_t> make_server_session(const Identity& identity, std::string_view alpn) {
  gnutls_session_t session = nullptr;
  int rv = gnutls_init(&session, GNUTLS_SERVER | GNUTLS_NO_END_OF_EARLY_DATA | GNUTLS_NO_TICKETS);
  if (rv != 0) return tls_error("tls session", rv);
  if (ngtcp2_crypto_gnutls_configure_server_session(session) != 0) {
    gnutls_deinit(session);
    return fail("tls session: cannot configure QUIC");
  }
  rv = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, identity.credentials);
  if (rv != 0) {
    gnutls_deinit(session);
    return tls_error("tls session", rv);
  }
  // With the mandatory flag the handshake fails when the client offers no matching protocol.
  return configure(session, alpn, GNUTLS_ALPN_MANDATORY);
}

Result<gnutls_session_t> make_client_session(std::string_view alpn,
                                             gnutls_certificate_verify_function* verify) {
  // Credentials without any trust store: the only check is the pinned key (`verify`).
  static gnutls_certificate_credentials_t credentials = [] {
    gnutls_certificate_credentials_t c = nullptr;
    gnutls_certificate_allocate_credentials(&c);
    return c;
  }();
  // The credentials are made once, by the first call, and shared by all client sessions of the
  // process; null means that allocation failed.
  if (!credentials) return fail("tls session: no credentials");
  gnutls_session_t session = nullptr;
  int rv = gnutls_init(&session, GNUTLS_CLIENT | GNUTLS_NO_END_OF_EARLY_DATA | GNUTLS_NO_TICKETS);
  if (rv != 0) return tls_error("tls session", rv);
  if (ngtcp2_crypto_gnutls_configure_client_session(session) != 0) {
    gnutls_deinit(session);
    return fail("tls session: cannot configure QUIC");
  }
  rv = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
  if (rv != 0) {
    gnutls_deinit(session);
    return tls_error("tls session", rv);
  }
  gnutls_session_set_verify_function(session, verify);
  // No mandatory flag on this side: a handshake may finish with no protocol agreed, which
  // alpn_is() then reports as false.
  return configure(session, alpn, 0);
}

// Looks at the first certificate only, the peer's own. A missing or unreadable one and a key of
// another type all give an empty result.
std::optional<wire::EndpointId> peer_ed25519_key(gnutls_session_t session) {
  unsigned count = 0;
  // The chain belongs to the session and is not freed here.
  const gnutls_datum_t* chain = gnutls_certificate_get_peers(session, &count);
  if (!chain || count == 0) return std::nullopt;
  gnutls_pubkey_t key = nullptr;
  if (gnutls_pubkey_init(&key) != 0) return std::nullopt;
  std::optional<wire::EndpointId> id;
  // The entry is first read as a bare DER public key. Only if that fails does the lambda parse it
  // as an X.509 certificate and take the key out of it.
  if (gnutls_pubkey_import(key, &chain[0], GNUTLS_X509_FMT_DER) == 0 || [&] {
        gnutls_x509_crt_t crt = nullptr;
        if (gnutls_x509_crt_init(&crt) != 0) return false;
        bool ok = gnutls_x509_crt_import(crt, &chain[0], GNUTLS_X509_FMT_DER) == 0 &&
                  gnutls_pubkey_import_x509(key, crt, 0) == 0;
        gnutls_x509_crt_deinit(crt);
        return ok;
      }()) {
    gnutls_datum_t x{}, y{};
    gnutls_ecc_curve_t curve{};
    if (gnutls_pubkey_get_pk_algorithm(key, nullptr) == GNUTLS_PK_EDDSA_ED25519 &&
        gnutls_pubkey_export_ecc_raw(key, &curve, &x, &y) == 0) {
      // The size must be exactly 32 before the fixed-length copy. The exported buffers are freed
      // below whether or not it matched.
      if (curve == GNUTLS_ECC_CURVE_ED25519 && x.size == 32) {
        wire::EndpointId out{};
        std::memcpy(out.data(), x.data, 32);
        id = out;
      }
      gnutls_free(x.data);
      gnutls_free(y.data);
    }
  }
  gnutls_pubkey_deinit(key);
  return id;
}

// Compares length and bytes, so a protocol that merely begins with `alpn` does not match; no
// agreed protocol gives false.
bool alpn_is(gnutls_session_t session, std::string_view alpn) {
  gnutls_datum_t chosen{};
  if (gnutls_alpn_get_selected_protocol(session, &chosen) != 0) return false;
  return std::string_view(reinterpret_cast<const char*>(chosen.data), chosen.size) == alpn;
}

}  // namespace varnell_core::remote::quic
