/*
 * Builds the link that invites the bot, asking for the bot scope and the permissions in
 * kInvitePermissions.
 */
#include "discord/bot/bot_application.h"

namespace varnell_discord::bot {

std::string bot_invite_url(std::uint64_t application_id, std::string_view web_host) {
  return "https://" + std::string(web_host) +
         "/oauth2/authorize?client_id=" + std::to_string(application_id) +
         "&scope=bot&permissions=" + std::to_string(kInvitePermissions);
}

}  // namespace varnell_discord::bot
