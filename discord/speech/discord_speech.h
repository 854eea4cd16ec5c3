#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What the Discord voice bot offers speech recognition: the hand-over of its owner's captured
// speech. The language of the clips it plays is the bot's own (discord/bot, `set_discord_lang`).
namespace varnell_discord::speech {

// Receives one captured utterance of the bot's owner: mono samples at 16 kHz in -1..1 (from
// 6,400 to 128,000 of them). Called on a thread of the bot's own, one per utterance; the bot
// does not wait for it.
using SpeechListener = std::function<void(std::vector<float> samples)>;

// The speech side of the bot. Shared by the bot's capture threads and the shell's request
// workers; every member is guarded by its own mutex.
class BotSpeech {
 public:
  // Installs the listener (an empty one clears it).
  void set_speech_listener(SpeechListener listener);

  // Hands one utterance to the installed listener on a thread of its own and returns that
  // thread (the bot detaches it; a tool may wait for it); a thread that runs nothing when no
  // listener is installed.
  std::thread hand_over_utterance(std::vector<float> samples) const;

 private:
  mutable std::mutex listener_mutex_;
  SpeechListener listener_;
};

}  // namespace varnell_discord::speech
