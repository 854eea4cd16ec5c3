/*
 * Decides, without keeping any state, which sealing mode to use, which close codes are final and
 * how long to wait before a retry.
 */
#include "discord/voice/connection/voice_policy.h"

#include <algorithm>
#include <cmath>

namespace varnell_discord::voice::connection {

// The order of the checks sets the preference, not the order of the offer: XChaCha20 listed before
// AES still gives AES.
std::optional<crypto::VoiceMode> choose_voice_mode(std::span<const std::string> offered) {
  const auto has = [&](std::string_view name) {
    return std::find(offered.begin(), offered.end(), name) != offered.end();
  };
  if (has(crypto::kAesModeName)) return crypto::VoiceMode::Aes256Gcm;
  if (has(crypto::kXChaChaModeName)) return crypto::VoiceMode::XChaCha20Poly1305;
  return std::nullopt;
}

bool is_final_voice_close(std::uint16_t code) {
  return code == kCloseDisconnected || code == kCloseSessionInvalid ||
         code == kCloseEncryptionRequired;
}

std::optional<std::chrono::milliseconds> retry_delay(const VoiceRetryPolicy& policy, unsigned retry,
                                                     double unit) {
  if (retry == 0 || retry > policy.max_retries) return std::nullopt;
  const double longest = static_cast<double>(policy.longest.count());
  // 2^(retry-1) stays finite for any count the policy allows; the cap comes before the jitter
  // so that the longest wait still varies.
  const double base = std::min(longest, static_cast<double>(policy.first.count()) *
                                            std::exp2(static_cast<double>(retry - 1)));
  const double u = std::isfinite(unit) ? std::clamp(unit, 0.0, 1.0) : 0.5;
  // Maps 0 to 1 onto 1 - jitter to 1 + jitter. With the defaults, retry 3 has a base of 250 * 4 =
  // 1000 ms, so a unit of 0 waits 900 ms, 0.5 waits 1000 ms and 1 waits 1100 ms.
  const double factor = 1.0 + policy.jitter * (2.0 * u - 1.0);
  return std::chrono::milliseconds(std::llround(std::max(0.0, base * factor)));
}

}  // namespace varnell_discord::voice::connection
