#pragma once

// A stand-in for the bot task that connects nowhere: each start hands the tap its command
// channel, and the tap keeps every `Play` and `PlayList` it reads there as one list of clip
// names, in order. Reading is done by `take_discord_plays` on the caller's thread, so a test
// sees exactly what the controller queued before it asked.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discord/bot/discord_bot.h"

namespace varnell_discord::testing {

using Plays = std::vector<std::vector<std::string>>;

struct CommandTap {
  std::mutex mutex;
  // Each start's channel, oldest first; one that has ended (`Stop` read or closed) goes.
  std::vector<varnell_core::async::QueueReceiver<bot::BotCommand>> channels;
  std::vector<std::string> tokens;  // what each start handed over
  std::size_t stops = 0;            // `Stop` commands read
};

// Options whose start hands the channel to `tap` in place of the bot task.
bot::BotOptions tap_options(std::shared_ptr<CommandTap> tap);

// A controller whose starts feed `tap`.
std::shared_ptr<bot::DiscordBot> new_tapped_discord_bot(std::shared_ptr<CommandTap> tap);

// The plays queued since the last call, in order, over every channel the tap holds.
Plays take_discord_plays(CommandTap& tap);

}  // namespace varnell_discord::testing
