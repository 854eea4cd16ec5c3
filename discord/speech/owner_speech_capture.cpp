/*
 * Turns a call's events into utterances: a speaking update stores the owner's source, and each
 * later voice tick looks that source up and either appends its audio to the shared buffer or
 * counts a silent tick. After 35 silent ticks in a row the buffer is emptied, checked for length,
 * converted to floats and passed to the start function. Both handlers reach the same slots through
 * shared pointers, so what one stores the other sees.
 */
#include "discord/speech/owner_speech_capture.h"

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "discord/speech/sample_conversion.h"
#include "log/log.h"

namespace varnell_discord::speech {
namespace {

constexpr std::string_view kLogTarget = "varnell_discord";

void on_speaking(const OwnerSpeechCapture& capture, const voice::SpeakingStateUpdate& update) {
  // The flags are not looked at: any update of the owner names its source.
  if (!update.user_id || *update.user_id != capture.owner_id) return;
  std::lock_guard lock(capture.owner_ssrc->mutex);
  capture.owner_ssrc->ssrc = update.ssrc;
}

bool has_owner_audio(const voice::VoiceTick& tick, std::uint32_t ssrc) {
  const auto entry = tick.speaking.find(ssrc);
  return entry != tick.speaking.end() && entry->second && !entry->second->empty();
}

void on_tick(const OwnerSpeechCapture& capture, const voice::VoiceTick& tick) {
  std::optional<std::uint32_t> ssrc;
  {
    std::lock_guard lock(capture.owner_ssrc->mutex);
    ssrc = capture.owner_ssrc->ssrc;
  }
  if (!ssrc) return;  // before the owner's first speaking update: nothing gathered or counted
  std::optional<SpeechListener> listener;
  {
    // Read anew on each tick, so an utterance goes to the listener installed when its pause ends,
    // not the one present when it began.
    std::lock_guard lock(capture.listener->mutex);
    listener = capture.listener->listener;
  }
  if (!listener) return;  // no listener: the buffer waits as it is

  std::lock_guard lock(capture.buffer->mutex);
  SpeechBuffer& buffer = capture.buffer->buffer;
  if (has_owner_audio(tick, *ssrc)) {
    // Appended whole while at or below the longest utterance, so the buffer ends at most one
    // tick above it; past that the tick is dropped and the utterance will be discarded.
    if (buffer.samples.size() <= kLongestUtterance) {
      const std::vector<std::int16_t>& audio = *tick.speaking.at(*ssrc);
      // With 320 samples a tick, 399 ticks give 127,680 and one more is still appended; the
      // resulting 128,000 is over the limit, so the whole utterance is discarded at its pause.
      buffer.samples.insert(buffer.samples.end(), audio.begin(), audio.end());
    }
    // Reset even when the tick's audio was dropped, so an overlong utterance also ends only at a
    // real pause.
    buffer.silent_ticks = 0;
    return;
  }
  if (buffer.samples.empty()) return;
  // The first 34 silent ticks return here; the 35th closes the utterance.
  if (++buffer.silent_ticks < kPauseTicks) return;
  // Emptied before the length check, so a discarded utterance leaves nothing for the next one.
  std::vector<std::int16_t> taken = std::exchange(buffer.samples, {});
  buffer.silent_ticks = 0;
  if (taken.size() < kShortestUtterance || taken.size() > kLongestUtterance) return;
  std::vector<float> samples = to_f32_samples(taken);
  taken = {};
  try {
    capture.start(std::move(samples), std::move(*listener));
  } catch (const std::system_error& e) {
    varnell_core::log::warn(kLogTarget, std::string(kUtteranceDropped) + e.what());
  }
}

}  // namespace

void start_utterance_thread(std::vector<float> samples, SpeechListener listener) {
  // Detaching the thread of an empty listener throws std::system_error, which on_tick handles like
  // a failed start.
  hand_over_utterance(std::move(samples), std::move(listener)).detach();
}

void capture_owner_speech(const OwnerSpeechCapture& capture, const voice::CallEvent& event) {
  if (const auto* update = std::get_if<voice::SpeakingStateUpdate>(&event))
    on_speaking(capture, *update);
  else if (const auto* tick = std::get_if<voice::VoiceTick>(&event))
    on_tick(capture, *tick);
}

void attach_owner_capture(voice::Call& call, std::uint64_t owner_id,
                          std::shared_ptr<ListenerSlot> listener, UtteranceStart start) {
  const OwnerSpeechCapture first{.owner_ssrc = std::make_shared<OwnerSsrcSlot>(),
                                 .buffer = std::make_shared<SharedSpeechBuffer>(),
                                 .listener = std::move(listener),
                                 .owner_id = owner_id,
                                 .start = std::move(start)};
  const OwnerSpeechCapture second = first;
  call.add_global_event(
      voice::CallEventKind::SpeakingStateUpdate,
      [first](const voice::CallEvent& event) { capture_owner_speech(first, event); });
  call.add_global_event(voice::CallEventKind::VoiceTick, [second](const voice::CallEvent& event) {
    capture_owner_speech(second, event);
  });
}

}  // namespace varnell_discord::speech
