#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "discord/testing/fake_discord/fake_discord.h"

namespace varnell_discord::testing::fake_discord {

using varnell_core::fail;

namespace {

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

// Builds the extension from OpenSSL's configuration text. X509_add_ext stores a copy, so the
// extension is freed here whether or not it was added.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

// A certificate of `key`, signed by `signer` (itself when `issuer` is none).
Cert make_certificate(EVP_PKEY* key, EVP_PKEY* signer, X509* issuer, const char* common_name,
                      bool authority) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Clearing the top bit keeps the serial within eight bytes: DER puts a zero byte before a first
  // byte of 0x80 or more.
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  // Writes into the certificate's own serial field, so there is no new integer to free.
  const bool ok_serial = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
  BN_free(number);
  // The stored value 2 means X.509 version 3, which extensions require.
  if (!ok_serial || X509_set_version(cert.get(), 2) != 1) return nullptr;
  // Starts an hour in the past to tolerate a clock that is slightly behind; with the two days
  // below, the certificate is valid for 49 hours in all.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 86400);
  if (X509_set_pubkey(cert.get(), key) != 1) return nullptr;
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* by = issuer ? issuer : cert.get();
  // The "hash" identifier is computed from the public key, so the key must be set before this. The
  // server's "keyid" is copied from the authority's identifier, which is why the authority carries
  // one.
  const bool extended =
      authority
          ? add_extension(cert.get(), by, NID_basic_constraints, "critical,CA:TRUE") &&
                add_extension(cert.get(), by, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                add_extension(cert.get(), by, NID_subject_key_identifier, "hash")
          : add_extension(cert.get(), by, NID_basic_constraints, "critical,CA:FALSE") &&
                add_extension(cert.get(), by, NID_key_usage,
                              "critical,digitalSignature,keyEncipherment") &&
                add_extension(cert.get(), by, NID_ext_key_usage, "serverAuth") &&
                add_extension(cert.get(), by, NID_subject_alt_name, "IP:127.0.0.1") &&
                add_extension(cert.get(), by, NID_authority_key_identifier, "keyid");
  // Signed last, since the signature covers every field above; X509_sign returns the signature's
  // size, or 0 on failure.
  if (!extended || X509_sign(cert.get(), signer, EVP_sha256()) == 0) return nullptr;
  return cert;
}

// Runs `write` on a memory BIO and returns its text; an empty string means failure, which
// make_fake_certificates checks for all three texts at once.
template <class Write>
std::string pem_of(Write write) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || !write(bio.get())) return {};
  char* data = nullptr;
  // `data` points into the BIO's own memory, so it is copied before the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

varnell_core::Result<FakeCertificates> make_fake_certificates() {
  Key ca_key(EVP_EC_gen("P-256"));
  Key leaf_key(EVP_EC_gen("P-256"));
  if (!ca_key || !leaf_key) return fail(std::string("cannot make a key"));
  Cert ca = make_certificate(ca_key.get(), ca_key.get(), nullptr, "Fake Discord CA", true);
  if (!ca) return fail(std::string("cannot make the authority's certificate"));
  Cert leaf = make_certificate(leaf_key.get(), ca_key.get(), ca.get(), "127.0.0.1", false);
  if (!leaf) return fail(std::string("cannot make the server's certificate"));
  FakeCertificates out;
  out.ca_pem = pem_of([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()) == 1; });
  out.certificate_pem = pem_of([&](BIO* b) { return PEM_write_bio_X509(b, leaf.get()) == 1; });
  out.key_pem = pem_of([&](BIO* b) {
    return PEM_write_bio_PrivateKey(b, leaf_key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  if (out.ca_pem.empty() || out.certificate_pem.empty() || out.key_pem.empty())
    return fail(std::string("cannot write the certificates"));
  return out;
}

}  // namespace varnell_discord::testing::fake_discord
