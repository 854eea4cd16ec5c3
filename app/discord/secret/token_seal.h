#pragma once

// The bot token as "discord.json" stores it: "sealed:v1:" + Base64(nonce ‖ secret box), the
// box libsodium's XSalsa20-Poly1305 under the per-user key (secret_key.h). The empty token
// is stored as the empty text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/discord/secret/secret_key.h"
#include "base/result.h"

namespace varnell_app::discord::secret {

inline constexpr std::string_view kSealedPrefix = "sealed:v1:";

bool is_sealed(std::string_view stored);

std::string seal_with(const SecretKey& key, std::string_view token);

// The token, or none when `stored` is not in sealed form or does not open under `key`.
std::optional<std::string> unseal_with(const SecretKey& key, std::string_view stored);

// What a stored token value reads as.
struct UnsealedToken {
  std::string token;
  bool was_plain = false;   // not in sealed form: the token itself, to be sealed at once
  bool unreadable = false;  // sealed, but no usable key opens it: read as the empty token
};

// The seal of one configuration folder (platform::config_dir() in the program).
class TokenSeal {
 public:
  explicit TokenSeal(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The stored form; the key is made at the first seal. The empty token needs no key.
  varnell_core::Result<std::string> seal(std::string_view token) const;
  // Never makes a key: a sealed value without its key is unreadable.
  UnsealedToken unseal(std::string_view stored) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace varnell_app::discord::secret
