/*
 * Moves the samples and the listener into a new thread, which owns both for as long as the
 * listener runs.
 */
#include "discord/speech/discord_speech.h"

#include <utility>

namespace varnell_discord::speech {

std::thread hand_over_utterance(std::vector<float> samples, SpeechListener listener) {
  if (!listener) return {};
  return std::thread([listener = std::move(listener), samples = std::move(samples)]() mutable {
    listener(std::move(samples));
  });
}

}  // namespace varnell_discord::speech
