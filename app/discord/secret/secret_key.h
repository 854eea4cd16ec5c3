#pragma once

// The per-user key that seals stored secrets: 32 random bytes in "secret.key" of the user's
// configuration folder (platform::config_dir()), never in a data directory, so a backup, an
// export or a copied data directory carries a sealed token without what opens it.

#include <array>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace varnell_app::discord::secret {

inline constexpr std::size_t kSecretKeyBytes = 32;
inline constexpr std::string_view kSecretKeyName = "secret.key";
using SecretKey = std::array<unsigned char, kSecretKeyBytes>;

// The key in `folder`. Refused (never used) when it is missing, a link, not a regular file
// of this user, open to the group or others, or not exactly 32 bytes; also when the folder
// itself is a link, not this user's, or writable by others.
varnell_core::Result<SecretKey> read_secret_key(const std::filesystem::path& folder);

// The key in `folder`, made at the first call: the folder 0700 (its parents as the user's
// umask makes them), the key 0600, written whole to a fresh file and linked into place, so
// two programs making it at once end with one key.
varnell_core::Result<SecretKey> read_or_make_secret_key(const std::filesystem::path& folder);

}  // namespace varnell_app::discord::secret
