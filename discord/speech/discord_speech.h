#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What the Discord voice bot offers speech recognition: the hand-over of its owner's captured
// speech. The controller keeps the listener's slot (discord/bot, `set_speech_listener`); the
// language of the clips it plays is the bot's own (`set_discord_lang`).
namespace varnell_discord::speech {

// Receives one captured utterance of the bot's owner: mono samples at 16 kHz in -1..1 (from
// 6,400 to 127,999 of them). Called on a thread of the bot's own, one per utterance; the bot
// does not wait for it.
using SpeechListener = std::function<void(std::vector<float> samples)>;

// The controller's slot of the listener, shared with every capture of the owner's speech;
// empty until the shell installs one.
struct ListenerSlot {
  std::mutex mutex;
  std::optional<SpeechListener> listener;
};

// Hands one utterance to `listener` on a thread of its own and returns that thread (the bot
// detaches it; a tool may wait for it); a thread that runs nothing for an empty listener.
std::thread hand_over_utterance(std::vector<float> samples, SpeechListener listener);

}  // namespace varnell_discord::speech
