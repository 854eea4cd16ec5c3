// Any bytes as "discord.json" through the settings reader, with a fixed key: settings or
// none, never a crash. Settings read, saved with the token sealed and read again are equal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/discord/secret/token_seal.h"
#include "app/discord/settings_file.h"

namespace discord = varnell_app::discord;

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

discord::secret::SecretKey fixed_key() {
  discord::secret::SecretKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 7 + 1);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > discord::kMaxDiscordSettingsBytes) return 0;
  static const auto kKey = fixed_key();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = discord::parse_discord_settings_file(text);
  if (!read) return 0;
  // The token as the loader leaves it: opened under the key, taken as it is when plain.
  if (discord::secret::is_sealed(read->token))
    read->token = discord::secret::unseal_with(kKey, read->token).value_or("");
  const std::string saved =
      discord::render_discord_settings(*read, discord::secret::seal_with(kKey, read->token));
  auto again = discord::parse_discord_settings_file(saved);
  require(again.has_value());
  require(discord::secret::unseal_with(kKey, again->token) == read->token || read->token.empty());
  require(again->enabled == read->enabled);
  require(again->appId == read->appId);
  require(again->botName == read->botName);
  require(std::isfinite(read->volume) ? again->volume == read->volume : again->volume == 1.0F);
  require(discord::render_discord_settings(*again, "x") ==
              discord::render_discord_settings(*read, "x") ||
          !std::isfinite(read->volume));
  return 0;
}
