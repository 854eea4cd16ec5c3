#pragma once

// The capture of the owner's speech on one call: of the call's decoded audio (16-bit mono at
// 16 kHz, one voice tick every 20 ms) only the owner's source is gathered, cut into utterances
// at a pause of 35 ticks and handed to the speech listener on a thread per utterance. Every
// other member's audio is looked at for its tick only and never kept.
//
// The handlers run on the voice library's threads. A tick takes the three mutexes one after
// the other, never two at once, in the order owner_ssrc, listener slot, buffer; the buffer's
// stays held while an utterance is converted and its thread started.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "discord/speech/discord_speech.h"
#include "discord/voice/call.h"

namespace varnell_discord::speech {

inline constexpr std::uint32_t kPauseTicks = 35;           // 700 ms without owner audio
inline constexpr std::size_t kGrowthLimit = 128'000;       // appended only below this
inline constexpr std::size_t kShortestUtterance = 6'400;   // 0.4 s
inline constexpr std::size_t kLongestUtterance = 127'999;  // 128,000 or more is discarded
inline constexpr std::string_view kUtteranceDropped = "discord: utterance dropped: ";

// The owner's audio source in this call, once the owner's speaking update has named it.
struct OwnerSsrcSlot {
  std::mutex mutex;
  std::optional<std::uint32_t> ssrc;
};

// The utterance being gathered.
struct SpeechBuffer {
  std::vector<std::int16_t> samples;  // the owner's audio in arrival order
  std::uint32_t silent_ticks = 0;     // ticks without owner audio since the last with it
};

struct SharedSpeechBuffer {
  std::mutex mutex;
  SpeechBuffer buffer;
};

// Starts the thread of one utterance; throws std::system_error when none can be started (the
// utterance is then dropped with a warning). Tests hand one of their own.
using UtteranceStart = std::function<void(std::vector<float> samples, SpeechListener listener)>;
// The default: `hand_over_utterance` on a new thread, detached.
void start_utterance_thread(std::vector<float> samples, SpeechListener listener);

// One handler object; the two attached to a call share the slot and the buffer.
struct OwnerSpeechCapture {
  std::shared_ptr<OwnerSsrcSlot> owner_ssrc;
  std::shared_ptr<SharedSpeechBuffer> buffer;
  std::shared_ptr<ListenerSlot> listener;
  std::uint64_t owner_id = 0;
  UtteranceStart start = start_utterance_thread;
};

// The reaction to one event of the call: a speaking update of the owner stores its SSRC; a
// tick gathers, counts the pause and hands over. The handler stays registered.
void capture_owner_speech(const OwnerSpeechCapture& capture, const voice::CallEvent& event);

// Adds a fresh pair of capture handlers (speaking updates, then ticks) to the call. The bot
// task calls it holding the call's asynchronous lock, after a successful join.
void attach_owner_capture(voice::Call& call, std::uint64_t owner_id,
                          std::shared_ptr<ListenerSlot> listener,
                          UtteranceStart start = start_utterance_thread);

}  // namespace varnell_discord::speech
