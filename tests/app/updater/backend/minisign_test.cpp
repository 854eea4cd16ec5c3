/*
 * Checks the readers for minisign keys and signatures, and the verifier behind them, with
 * signatures made while the test runs. Each good or altered signature passes through the same
 * path: key text, then signature text, then verification against the package bytes and the
 * expected version. One test expects success for both signing modes, one walks through mismatches
 * with their exact error texts, and one feeds broken text straight to the readers. The shared key
 * pair signs almost everything, and a second pair stands in for a foreign signer.
 */
#include "app/updater/backend/minisign.h"

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "support/minisign_tool.h"

namespace varnell_app::updater::backend {
namespace {

using varnell_test::base64_of;
using varnell_test::MinisignKeyPair;

// The span borrows the string's storage, so the string must outlive it and stay unchanged. A
// reference parameter such as package in check() meets that for the length of the call.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using varnell_test::shared_key_pair;

// Takes the signature file as plain text and encodes it here, because the reader expects Base64 of
// the whole file. The key arrives already encoded. The first failing step returns its error, so a
// mismatch text from the verifier shows that both readers accepted their input.
varnell_core::Status<> check(const std::string& key, const std::string& minisig,
                             const std::string& package, const std::string& version) {
  VARNELL_ASSIGN_OR_RETURN(const auto k, read_minisign_key(key));
  VARNELL_ASSIGN_OR_RETURN(const auto s, read_minisign_signature(base64_of(minisig)));
  return verify_minisign(k, s, bytes_of(package), version);
}

TEST(Minisign, AcceptsWhatTheToolSignsBothWays) {
  const std::string package = "installer bytes\n";
  for (const bool legacy : {false, true}) {
    const std::string minisig =
        shared_key_pair().sign(package, "timestamp:1\tversion:0.8.1", legacy);
    const auto s = read_minisign_signature(base64_of(minisig));
    ASSERT_TRUE(s) << s.error();
    // The two modes differ in what gets signed: the package itself when legacy, its hash
    // otherwise. The reader has to tell them apart, since the verifier needs to know which one to
    // check.
    EXPECT_EQ(s->prehashed, !legacy);
    EXPECT_EQ(s->trusted_comment, "timestamp:1\tversion:0.8.1");
    const auto ok = check(shared_key_pair().public_key(), minisig, package, "0.8.1");
    EXPECT_TRUE(ok) << (ok ? "" : ok.error()) << (legacy ? " legacy" : " prehashed");
  }
  // 152 characters are 38 Base64 groups, so the encoded key file holds 112 to 114 bytes. The cut
  // at 140 in the malformed text test relies on this length.
  EXPECT_EQ(shared_key_pair().public_key().size(), 152U);
}

TEST(Minisign, RefusesEveryMismatch) {
  const std::string package = "installer bytes\n";
  const std::string good = shared_key_pair().sign(package, "timestamp:1\tversion:0.8.1");
  const MinisignKeyPair other;
  // The trusted comment changed after signing: the signature still holds, the global one not.
  std::string forged = good;
  // Both texts are 13 characters long, so the replacement changes the version and moves nothing
  // else in the file.
  forged.replace(forged.find("version:0.8.1"), 13, "version:0.9.0");
  // Each row is built so that one check stands in the way. The forged row asks for 0.9.0, the
  // version its altered comment names, so the version comparison alone would let it pass. With two
  // version entries the later one counts, and 0.8.10 must not match 0.8.1 by its prefix.
  const struct {
    std::string key, minisig, package, version, error;
  } cases[] = {
      {other.public_key(), good, package, "0.8.1", "update signature was made by another key"},
      {shared_key_pair().public_key(), good, package + "x", "0.8.1",
       "update signature does not verify"},
      {shared_key_pair().public_key(), forged, package, "0.9.0",
       "update signature's trusted comment does not verify"},
      {shared_key_pair().public_key(), good, package, "0.8.2",
       "update signature was made for version 0.8.1, not 0.8.2"},
      {shared_key_pair().public_key(), shared_key_pair().sign(package, "timestamp:1\tfile:x"),
       package, "0.8.1", "update signature does not name the version it was signed for"},
      {shared_key_pair().public_key(),
       shared_key_pair().sign(package, "version:0.8.1 version:0.8.2"), package, "0.8.1",
       "update signature was made for version 0.8.2, not 0.8.1"},
      {shared_key_pair().public_key(), shared_key_pair().sign(package, "version:0.8.10"), package,
       "0.8.1", "update signature was made for version 0.8.10, not 0.8.1"},
  };
  for (const auto& c : cases) {
    const auto r = check(c.key, c.minisig, c.package, c.version);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(Minisign, ReadersRefuseMalformedText) {
  const std::string minisig = shared_key_pair().sign("x", "version:0.8.1");
  // Returns the signature file without the line of the given index, counted from 0. The text must
  // end with a newline: without one, find gives npos, and npos + 1 wraps to 0.
  const auto lines_of = [&](int drop) {
    std::string out;
    int n = 0;
    for (std::size_t at = 0; at < minisig.size();) {
      const std::size_t end = minisig.find('\n', at);
      if (n++ != drop) out += minisig.substr(at, end - at + 1);
      at = end + 1;
    }
    return out;
  };
  const struct {
    std::string base64;
    std::string error;
  } signatures[] = {
      {"not base64!", "invalid update signature: invalid base64 at byte 3"},
      {base64_of(lines_of(3)), "invalid update signature: not a minisign signature file"},
      {base64_of("untrusted comment: x\nRUQ=\ntrusted comment: v\nAAAA\n"),
       "invalid update signature: signature line: wrong length"},
      {std::string(20000, 'A'), "invalid update signature: too long"},
  };
  for (const auto& c : signatures) {
    const auto s = read_minisign_signature(c.base64);
    ASSERT_FALSE(s) << c.error;
    EXPECT_EQ(s.error(), c.error);
  }
  // Cut well into the key line: minisign writes the key id without leading zeros, so the
  // file's length varies and its last Base64 group may hold no more than the newline.
  const auto cut = read_minisign_key(shared_key_pair().public_key().substr(0, 140));
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("invalid update public key: ")) << cut.error();
  const auto one_line = read_minisign_key(base64_of("untrusted comment: x\n"));
  ASSERT_FALSE(one_line);
  EXPECT_EQ(one_line.error(), "invalid update public key: not a minisign public key file");
}

}  // namespace
}  // namespace varnell_app::updater::backend
