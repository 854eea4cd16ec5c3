#include "app/discord/discord_services.h"

#include <string>
#include <utility>

#include "app/discord/settings_file.h"

namespace varnell_app::discord {

namespace bot = varnell_discord::bot;

std::shared_ptr<DiscordState> start_discord_services(const std::filesystem::path& data_dir,
                                                     bot::ClipResolver resolver,
                                                     bot::BotOptions options,
                                                     secret::TokenSeal seal) {
  const std::filesystem::path path = data_dir / kDiscordSettingsName;
  DiscordSettings settings = load_discord_settings(path, seal).settings;
  auto controller = bot::new_discord_bot(std::move(resolver), std::move(options));
  bot::set_discord_volume(*controller, settings.volume);
  auto state =
      std::make_shared<DiscordState>(path, controller, std::move(settings), std::move(seal));
  const DiscordSettings started = discord_settings_copy(*state);
  if (started.enabled && !started.token.empty())
    (void)bot::start_discord_bot(*controller, started.token);
  return state;
}

}  // namespace varnell_app::discord
