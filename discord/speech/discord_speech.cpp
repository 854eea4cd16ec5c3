#include "discord/speech/discord_speech.h"

#include <utility>

namespace varnell_discord::speech {

void BotSpeech::set_speech_listener(SpeechListener listener) {
  std::lock_guard lock(listener_mutex_);
  listener_ = std::move(listener);
}

std::thread BotSpeech::hand_over_utterance(std::vector<float> samples) const {
  SpeechListener listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = listener_;
  }
  if (!listener) return {};
  return std::thread([listener = std::move(listener), samples = std::move(samples)]() mutable {
    listener(std::move(samples));
  });
}

}  // namespace varnell_discord::speech
