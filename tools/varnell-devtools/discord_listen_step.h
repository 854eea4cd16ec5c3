#pragma once

#include <vector>

#include "discord/bot/discord_bot.h"
#include "json/value.h"

// The listening step of `varnell-devtools discord`'s script.
namespace varnell_devtools {

// One utterance as the step prints it: {"utterance":{"peakHz":F,"samples":N}}, F the
// strongest frequency of the samples' spectrum (16 kHz mono), to 0.1 Hz.
varnell_core::json::Value utterance_json(const std::vector<float>& samples);

// {"listen":true}: installs a listener of the owner's speech that prints each utterance's line
// on the utterance's own thread, whole, between the script's lines; answered {"listen":true}.
varnell_core::json::Value run_discord_listen_step(varnell_discord::bot::DiscordBot& controller);

}  // namespace varnell_devtools
