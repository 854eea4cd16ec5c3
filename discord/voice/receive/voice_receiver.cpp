#include "discord/voice/receive/voice_receiver.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "discord/voice/playback/rtp_stream.h"
#include "discord/voice/receive/jitter_buffer.h"
#include "discord/voice/receive/rtp_reader.h"
#include "discord/voice/receive/speaker_decoder.h"

namespace varnell_discord::voice::receive {

struct VoiceReceiver::Speaker {
  JitterBuffer buffer;
  SpeakerDecoder decoder;
  std::vector<std::int16_t> pending;  // decoded, not yet handed out
  Clock::time_point last_packet;
};

namespace {

// Packets decoded for one tick at most: enough for 2.5 ms frames, bounded for a stream of
// empty ones.
constexpr int kMaxPopsPerTick = 8;

}  // namespace

VoiceReceiver::VoiceReceiver(crypto::VoiceMode mode, const crypto::VoiceKey& key,
                             const VoiceSettings& settings)
    : mode_(mode), key_(key), settings_(settings) {}

VoiceReceiver::~VoiceReceiver() = default;

varnell_core::Status<> VoiceReceiver::on_datagram(std::span<const std::uint8_t> datagram,
                                                  Clock::time_point now) {
  VARNELL_ASSIGN_OR_RETURN(ReceivedPacket packet, read_voice_packet(mode_, key_, datagram));
  std::lock_guard lock(mutex_);
  auto speaker = speakers_.find(packet.ssrc);
  if (speaker == speakers_.end()) {
    if (speakers_.size() >= kMaxSpeakers) return varnell_core::fail(std::string(kTooManySpeakers));
    VARNELL_ASSIGN_OR_RETURN(SpeakerDecoder decoder, SpeakerDecoder::create());
    speaker =
        speakers_
            .emplace(packet.ssrc, Speaker{.buffer = JitterBuffer(settings_.playout_buffer_packets,
                                                                 settings_.playout_spike_packets),
                                          .decoder = std::move(decoder),
                                          .pending = {},
                                          .last_packet = now})
            .first;
  }
  speaker->second.last_packet = now;
  speaker->second.buffer.push(packet.sequence, std::move(packet.opus));
  return varnell_core::ok_status();
}

VoiceTick VoiceReceiver::next_tick(Clock::time_point now) {
  VoiceTick tick;
  std::lock_guard lock(mutex_);
  for (auto it = speakers_.begin(); it != speakers_.end();) {
    Speaker& speaker = it->second;
    if (now - speaker.last_packet >= settings_.decoder_timeout) {
      it = speakers_.erase(it);  // its decoder and buffer go with it
      continue;
    }
    for (int pops = 0; speaker.pending.size() < kTickSamples && pops < kMaxPopsPerTick; ++pops) {
      std::optional<PlayoutSlot> slot = speaker.buffer.pop();
      if (!slot) break;
      if (const auto* opus = std::get_if<std::vector<std::uint8_t>>(&*slot)) {
        // The silence frames that end a stretch of speech are no sound: decoded, they would
        // lengthen every utterance by 100 ms of zeros and delay its pause.
        if (std::ranges::equal(*opus, playback::kSilenceFrame)) break;
        // A packet Opus refuses gives nothing this turn.
        (void)speaker.decoder.decode(*opus, speaker.pending);
      } else {
        speaker.decoder.conceal(speaker.pending);
      }
    }
    std::optional<std::vector<std::int16_t>> audio;
    if (!speaker.pending.empty()) {
      const std::size_t take = std::min(speaker.pending.size(), kTickSamples);
      std::vector<std::int16_t> samples(kTickSamples, 0);  // a short last frame ends in silence
      std::copy_n(speaker.pending.begin(), take, samples.begin());
      speaker.pending.erase(speaker.pending.begin(),
                            speaker.pending.begin() + static_cast<std::ptrdiff_t>(take));
      audio = std::move(samples);
    }
    tick.speaking.emplace(it->first, std::move(audio));
    ++it;
  }
  return tick;
}

std::size_t VoiceReceiver::speaker_count() const {
  std::lock_guard lock(mutex_);
  return speakers_.size();
}

}  // namespace varnell_discord::voice::receive
