#pragma once

#include <memory>

#include "app/ears/ears.h"
#include "app/ears/max_handlers.h"
#include "discord/speech/discord_speech.h"

namespace varnell_app::ears {

// The listener the shell installs on the Discord bot at start-up. For each utterance (on a
// thread of the bot's): only while `enabled` and `discord` are set and the model is "ready"
// is it recognised; a failure is logged at debug level ("max (discord): <text>"); a non-empty
// text goes to the engine as `maxHeard` through `send`, its own handle on the command
// channel, guarded by the listener's own mutex. Everything else is dropped.
varnell_discord::speech::SpeechListener discord_speech_listener(std::shared_ptr<Ears> ears,
                                                                CommandSender send);

}  // namespace varnell_app::ears
