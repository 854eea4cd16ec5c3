/*
 * Parses minisign key and signature files out of their Base64 wrapping and checks a package with
 * libsodium. Both readers follow one path: bound the text, decode it, split it into lines, decode
 * the binary line to an exact size, then copy fields from fixed offsets. verify_minisign takes
 * their results and requires four things in order: equal key ids, a valid package signature, a
 * valid signature over the trusted comment, and the expected version in that comment. A failure
 * returns at once, so success means that all four held.
 */
#include "app/updater/backend/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "codec/base64.h"

namespace varnell_app::updater::backend {

using varnell_core::fail;

namespace {

constexpr std::size_t kMaxSignatureText = 16 * 1024;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

void init_sodium() {
  // Thread-safe and idempotent; fails only without a random source, which no check needs.
  static const int kReady = sodium_init();
  (void)kReady;
}

// The text's lines apart by "\n" (a "\r" before it dropped); a last line feed ends the text.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\nb\n" and "a\nb" both give
  // two lines, while an empty line in the middle is kept and counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decodes one Base64 line that must hold exactly `size` bytes. The readers copy from fixed offsets
// without further checks, so this equality is what keeps their copies inside the buffer.
varnell_core::Result<std::vector<std::uint8_t>> decode(std::string_view text, std::size_t size,
                                                       std::string_view what) {
  auto bytes = varnell_core::codec::base64_decode(text, size + 1);
  if (!bytes) return fail(std::string(what) + ": " + bytes.error());
  if (bytes->size() != size) return fail(std::string(what) + ": wrong length");
  return std::move(*bytes);
}

std::string decoded_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

varnell_core::Result<MinisignKey> read_minisign_key(std::string_view base64_key_file) {
  constexpr std::string_view kFail = "invalid update public key: ";
  if (base64_key_file.size() > kMaxSignatureText) return fail(std::string(kFail) + "too long");
  auto file = varnell_core::codec::base64_decode(base64_key_file);
  if (!file) return fail(std::string(kFail) + file.error());
  const std::string text = decoded_text(*file);
  const auto lines = split_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return fail(std::string(kFail) + "not a minisign public key file");
  // 42 bytes: 2 for the algorithm, 8 for the key id from offset 2, 32 for the Ed25519 key from
  // offset 10.
  auto key = decode(lines[1], 42, std::string(kFail) + "key line");
  if (!key) return fail(std::move(key).error());
  if ((*key)[0] != 'E' || (*key)[1] != 'd')
    return fail(std::string(kFail) + "unsupported algorithm");
  MinisignKey out;
  std::memcpy(out.key_id.data(), key->data() + 2, 8);
  std::memcpy(out.public_key.data(), key->data() + 10, 32);
  return out;
}

varnell_core::Result<MinisignSignature> read_minisign_signature(std::string_view base64_minisig) {
  constexpr std::string_view kFail = "invalid update signature: ";
  if (base64_minisig.size() > kMaxSignatureText) return fail(std::string(kFail) + "too long");
  auto file = varnell_core::codec::base64_decode(base64_minisig);
  if (!file) return fail(std::string(kFail) + file.error());
  const std::string text = decoded_text(*file);
  const auto lines = split_lines(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail(std::string(kFail) + "not a minisign signature file");
  // 74 bytes: 2 for the algorithm, 8 for the key id from offset 2, 64 for the signature from
  // offset 10.
  auto sig = decode(lines[1], 74, std::string(kFail) + "signature line");
  if (!sig) return fail(std::move(sig).error());
  MinisignSignature out;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
    out.prehashed = true;
  } else if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
    out.prehashed = false;
  } else {
    return fail(std::string(kFail) + "unsupported algorithm");
  }
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  // Copied into a string because the lines only view the local text. The prefix is dropped since
  // the global signature does not cover it.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode(lines[3], 64, std::string(kFail) + "global signature");
  if (!global) return fail(std::move(global).error());
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

varnell_core::Status<> verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                                       std::span<const std::uint8_t> package,
                                       std::string_view version) {
  init_sodium();
  // A key id is a label and proves nothing; comparing it first gives a clearer refusal than a
  // failed signature would.
  if (key.key_id != signature.key_id) return fail("update signature was made by another key");
  int verified = -1;
  if (signature.prehashed) {
    // The maximum is 64 bytes, so without a key this yields the BLAKE2b-512 digest that prehashed
    // signatures cover.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), package.data(), package.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                           key.public_key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), package.data(),
                                           package.size(), key.public_key.data());
  }
  if (verified != 0) return fail("update signature does not verify");
  // The signed message is the 64 signature bytes followed directly by the comment. That binds the
  // comment to this very signature, so a comment taken from another release fails here.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.public_key.data()) != 0)
    return fail("update signature's trusted comment does not verify");

  // Read only now, since before the global check nothing ties the comment to the key. For version
  // 0.9.2 the comment "file:a version:0.9.2" passes; with a further field "version:0.9.1" it is
  // refused, as every version field has to match.
  constexpr std::string_view kField = "version:";
  bool named = false;
  std::string_view rest = signature.trusted_comment;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\t ");
    const std::string_view field = rest.substr(0, end);
    if (field.starts_with(kField)) {
      const std::string_view signed_for = field.substr(kField.size());
      if (signed_for != version) {
        return fail("update signature was made for version " +
                    std::string(signed_for.substr(0, 64)) + ", not " +
                    std::string(version.substr(0, 64)));
      }
      named = true;
    }
    if (end == std::string_view::npos) break;
    // Two separators in a row give an empty field, which matches nothing and is passed over.
    rest.remove_prefix(end + 1);
  }
  if (!named) return fail("update signature does not name the version it was signed for");
  return varnell_core::ok_status();
}

}  // namespace varnell_app::updater::backend
