#pragma once

// What a bot token tells about its Discord application: the result of the application
// lookup, and the invite link that adds the bot to a server.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnell_discord::bot {

struct BotApplication {
  std::uint64_t id = 0;        // never 0
  std::string name;            // as Discord gives it
  std::uint64_t owner_id = 0;  // the human owner: the team's owner, else the owner; never 0
  std::string invite_url;
};

// View channels, connect to voice channels, speak in them: bits 10, 20 and 21.
inline constexpr std::uint64_t kInvitePermissions = 3146752;
// The shortest token the check sends, in bytes after trimming.
inline constexpr std::size_t kShortestToken = 30;
inline constexpr std::string_view kNoOwner = "the application has no owner";

// "https://WEB/oauth2/authorize?client_id=ID&scope=bot&permissions=3146752".
std::string bot_invite_url(std::uint64_t application_id, std::string_view web_host = "discord.com");

}  // namespace varnell_discord::bot
