/*
 * Decodes one speaker's packets into 16-bit mono samples, appending to a buffer the caller owns.
 * The Opus decoder carries state between calls, so `decode` and `conceal` must be called in
 * playing order, one decoder to a speaker.
 */
#include "discord/voice/receive/speaker_decoder.h"

#include <opus.h>

#include <string>

namespace varnell_discord::voice::receive {

void SpeakerDecoder::Close::operator()(OpusDecoder* decoder) const {
  opus_decoder_destroy(decoder);
}

varnell_core::Result<SpeakerDecoder> SpeakerDecoder::create() {
  int error = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(kReceiveRate, 1, &error);
  if (!decoder || error != OPUS_OK)
    return varnell_core::fail(std::string("opus: ") + opus_strerror(error));
  return SpeakerDecoder(decoder);
}

varnell_core::Status<> SpeakerDecoder::decode(std::span<const std::uint8_t> opus,
                                              std::vector<std::int16_t>& out) {
  const std::size_t start = out.size();
  // Opus needs the room up front, so the buffer grows by the longest packet and is cut back after:
  // a 20 ms packet keeps 320 of the 1,920 places.
  out.resize(start + kMaxPacketSamples);
  const int decoded = opus_decode(decoder_.get(), opus.data(), static_cast<opus_int32>(opus.size()),
                                  out.data() + start, static_cast<int>(kMaxPacketSamples), 0);
  // On an error this restores the old length, so earlier samples stay untouched.
  out.resize(start + static_cast<std::size_t>(decoded > 0 ? decoded : 0));
  if (decoded < 0) return varnell_core::fail(std::string("opus: ") + opus_strerror(decoded));
  return varnell_core::ok_status();
}

void SpeakerDecoder::conceal(std::vector<std::int16_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + kTickSamples);
  // Null data asks Opus to fill in for a lost packet from its state. An error here appends nothing
  // and is not reported.
  const int decoded = opus_decode(decoder_.get(), nullptr, 0, out.data() + start,
                                  static_cast<int>(kTickSamples), 0);
  out.resize(start + static_cast<std::size_t>(decoded > 0 ? decoded : 0));
}

}  // namespace varnell_discord::voice::receive
