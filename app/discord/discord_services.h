#pragma once

// The Discord bot's start-up, as the desktop program's set-up and `varnell-devtools shell`
// both run it.

#include <filesystem>
#include <memory>

#include "app/discord/discord_state.h"
#include "app/discord/secret/token_seal.h"
#include "discord/bot/discord_bot.h"

namespace varnell_app::discord {

// In order: "discord.json" of `data_dir` loaded (its token unsealed with `seal`), the
// controller made with `resolver` and `options` (whose voice connector, when they name none,
// is the bot's own on a runtime of its own, trusting the endpoints' extra CA and off loopback
// only while the process allows it: call rest::forbid_non_loopback() first where it must not)
// and given the loaded volume, the state made
// with the voice language "pt-BR", and the bot started when the settings are enabled and hold
// a token (a failure to start is dropped: the status shows what the controller left).
// Nothing is logged but what loading logs. The speech listener is the caller's to install,
// once the engine it sends to runs. On the main thread, once.
std::shared_ptr<DiscordState> start_discord_services(const std::filesystem::path& data_dir,
                                                     varnell_discord::bot::ClipResolver resolver,
                                                     varnell_discord::bot::BotOptions options,
                                                     secret::TokenSeal seal);

}  // namespace varnell_app::discord
