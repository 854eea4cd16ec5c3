// Any datagrams through the receive side of a voice connection: the RTP reader, the opening,
// the extension strip, the jitter buffer and the decoder, a tick after each datagram. The
// first byte steers: bit 0 clear, every datagram is taken as received (most fail the opening);
// bit 0 set, every one is a plain RTP packet sealed under the fixed key first, so that what
// comes after the authentication is reached. Bit 1 lets a minute pass before the last ticks,
// so the speakers' decoders are freed. The rest is records of a 16-bit length (native order) and
// that many bytes. Every tick's audio is 320 samples, at most 64 speakers are kept.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "byte_reader.h"
#include "discord/voice/crypto/rtp_crypto.h"
#include "discord/voice/receive/speaker_decoder.h"
#include "discord/voice/receive/voice_receiver.h"

namespace crypto = varnell_discord::voice::crypto;
namespace receive = varnell_discord::voice::receive;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr crypto::VoiceKey kKey = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void check_tick(receive::VoiceReceiver& receiver, receive::VoiceReceiver::Clock::time_point now) {
  const auto tick = receiver.next_tick(now);
  check(tick.speaking.size() <= receive::kMaxSpeakers);
  for (const auto& [ssrc, audio] : tick.speaking)
    if (audio) check(audio->size() == receive::kTickSamples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varnell_fuzz::ByteReader in{data, size};
  std::uint8_t flags = 0;
  if (!in.take(flags)) return 0;
  const bool seal = (flags & 1) != 0;
  receive::VoiceReceiver receiver(crypto::VoiceMode::Aes256Gcm, kKey,
                                  varnell_discord::voice::kBotVoiceSettings);
  receive::VoiceReceiver::Clock::time_point now{};
  std::uint32_t counter = 0;
  std::uint16_t length = 0;
  while (in.take(length)) {
    const std::string_view bytes = in.text(std::min<std::size_t>(length, 2048));
    const std::vector<std::uint8_t> datagram(bytes.begin(), bytes.end());
    if (seal) {
      const auto sealed = crypto::seal_rtp(crypto::VoiceMode::Aes256Gcm, kKey, datagram, counter++);
      if (sealed) (void)receiver.on_datagram(*sealed, now);
    } else {
      (void)receiver.on_datagram(datagram, now);
    }
    check(receiver.speaker_count() <= receive::kMaxSpeakers);
    check_tick(receiver, now);
    now += std::chrono::milliseconds(20);
  }
  if (flags & 2) now += std::chrono::seconds(60);
  for (int i = 0; i < 10; ++i) {
    check_tick(receiver, now);
    now += std::chrono::milliseconds(20);
  }
  if (flags & 2) check(receiver.speaker_count() == 0);
  return 0;
}
