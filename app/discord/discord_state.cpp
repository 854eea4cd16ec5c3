/*
 * Reads and changes the shared state under short locks, handing out copies that a caller can use
 * in slow work after the lock is gone.
 */
#include "app/discord/discord_state.h"

namespace varnell_app::discord {

DiscordSettings discord_settings_copy(DiscordState& state) {
  std::lock_guard lock(state.settings_mutex);
  return state.settings;
}

std::string discord_language(DiscordState& state) {
  std::lock_guard lock(state.lang_mutex);
  return state.lang;
}

void set_discord_lang(DiscordState& state, std::string_view lang) {
  std::lock_guard lock(state.lang_mutex);
  state.lang = lang == "en" ? "en" : "pt-BR";
}

}  // namespace varnell_app::discord
