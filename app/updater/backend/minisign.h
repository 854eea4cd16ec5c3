#pragma once

// minisign over libsodium's Ed25519: the public key as the updater settings hold it (the
// Base64 of the two-line key file, 152 characters) and a release's signature (the Base64 of
// its ".minisig" text), both outside input read strictly; the check of a package against
// them. Pure values; any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::updater::backend {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED": the signature covers the BLAKE2b-512 of the file; "Ed": the file
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: ", covered by the global signature
  std::array<std::uint8_t, 64> global_signature{};
};

// Refusals begin "invalid update public key: ".
varnell_core::Result<MinisignKey> read_minisign_key(std::string_view base64_key_file);

// Refusals begin "invalid update signature: ". The text is bounded (16 KiB) before decoding.
varnell_core::Result<MinisignSignature> read_minisign_signature(std::string_view base64_minisig);

// The package against the key: the key ids equal, the signature over the file (or its
// BLAKE2b-512), the global signature over the signature and the trusted comment, and a field
// "version:<version>" in the trusted comment (fields apart by tabs or blanks), no other
// version field. Refusals: "update signature was made by another key", "update signature
// does not verify", "update signature's trusted comment does not verify", "update signature
// does not name the version it was signed for", "update signature was made for version X,
// not Y".
varnell_core::Status<> verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                                       std::span<const std::uint8_t> package,
                                       std::string_view version);

}  // namespace varnell_app::updater::backend
