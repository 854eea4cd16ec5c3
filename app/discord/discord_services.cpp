/*
 * Builds the Discord side at program start: the stored settings feed a new controller, and both
 * end up in the shared state that the request methods work on. The order matters because settings,
 * options and seal are each moved into their new owner and cannot be used afterwards.
 */
#include "app/discord/discord_services.h"

#include <string>
#include <utility>

#include "app/discord/settings_file.h"
#include "discord/rest/rest_get.h"
#include "discord/voice/connection/bot_voice_connector.h"

namespace varnell_app::discord {

namespace bot = varnell_discord::bot;

std::shared_ptr<DiscordState> start_discord_services(const std::filesystem::path& data_dir,
                                                     bot::ClipResolver resolver,
                                                     bot::BotOptions options,
                                                     secret::TokenSeal seal) {
  const std::filesystem::path path = data_dir / kDiscordSettingsName;
  DiscordSettings settings = load_discord_settings(path, seal).settings;
  // A connector chosen by the caller is kept. The default must be filled in before `options` is
  // moved into the controller.
  if (!options.voice_connector) {
    varnell_discord::voice::connection::VoiceConnectorOptions voice;
    voice.extra_ca = options.endpoints.extra_ca;
    voice.loopback_only = varnell_discord::rest::non_loopback_forbidden();
    options.voice_connector = varnell_discord::voice::connection::make_bot_voice_connector(voice);
  }
  auto controller = bot::new_discord_bot(std::move(resolver), std::move(options));
  // Read from `settings` while it still holds its values; the next statement moves it away.
  bot::set_discord_volume(*controller, settings.volume);
  auto state =
      std::make_shared<DiscordState>(path, controller, std::move(settings), std::move(seal));
  // Taken back from the state, as the local `settings` has been moved from.
  const DiscordSettings started = discord_settings_copy(*state);
  if (started.enabled && !started.token.empty())
    (void)bot::start_discord_bot(*controller, started.token);
  return state;
}

}  // namespace varnell_app::discord
