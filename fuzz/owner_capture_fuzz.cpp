// Any sequence of speaking updates and voice ticks through the capture of the owner's speech.
// The owner's audio is made of even samples and every other source's of odd ones, so a handed
// utterance that holds an odd sample carries another member's voice. The buffer stays within
// one tick above the longest utterance, the pause count below a pause, and every hand-over
// holds 6,400 to 127,999 samples. At most 3,000 ticks (a minute of a call) per input, enough
// for the longest utterance and a pause several times over.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "discord/speech/owner_speech_capture.h"

namespace speech = varnell_discord::speech;
namespace voice = varnell_discord::voice;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::uint64_t kOwner = 42;
constexpr std::size_t kTickSamples = 320;
constexpr int kTickBudget = 3'000;

std::vector<std::int16_t> tick_audio(std::size_t length, std::uint8_t seed, bool owner) {
  std::vector<std::int16_t> audio(length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto value = static_cast<std::int16_t>((seed * 257 + i * 31) & 0xFFFE);
    audio[i] = owner ? value : static_cast<std::int16_t>(value | 1);
  }
  return audio;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varnell_fuzz::ByteReader in{data, size};
  auto slot = std::make_shared<speech::ListenerSlot>();
  slot->listener = [](std::vector<float>) {};
  std::optional<std::uint32_t> owner_ssrc;
  const speech::OwnerSpeechCapture capture{
      .owner_ssrc = std::make_shared<speech::OwnerSsrcSlot>(),
      .buffer = std::make_shared<speech::SharedSpeechBuffer>(),
      .listener = slot,
      .owner_id = kOwner,
      .start = [](std::vector<float> samples, speech::SpeechListener listener) {
        check(samples.size() >= speech::kShortestUtterance);
        check(samples.size() <= speech::kLongestUtterance);
        for (const float s : samples) {
          check(s >= -1.0F && s < 1.0F);
          check((static_cast<std::int32_t>(s * 32768.0F) & 1) == 0);  // the owner's only
        }
        check(static_cast<bool>(listener));
      }};
  auto check_buffer = [&] {
    const speech::SpeechBuffer& buffer = capture.buffer->buffer;
    check(buffer.samples.size() <= speech::kLongestUtterance + kTickSamples);
    check(buffer.silent_ticks < speech::kPauseTicks);
    check(!buffer.samples.empty() || buffer.silent_ticks == 0);
  };
  int ticks_left = kTickBudget;
  auto deliver = [&](const voice::VoiceTick& t) {
    --ticks_left;
    speech::capture_owner_speech(capture, t);
  };
  std::uint8_t op = 0;
  while (ticks_left > 0 && in.take(op)) {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    in.take(a);
    in.take(b);
    switch (op % 6) {
      case 0: {  // a speaking update: the owner's, another user's or nobody's
        std::optional<std::uint64_t> user;
        if (a % 3 == 0) user = kOwner;
        if (a % 3 == 1) user = b;
        const std::uint32_t ssrc = b % 4;
        if (user == kOwner) owner_ssrc = ssrc;
        speech::capture_owner_speech(capture,
                                     voice::SpeakingStateUpdate{.ssrc = ssrc, .user_id = user});
        break;
      }
      case 1: {  // one tick with up to four sources of any length up to a tick
        voice::VoiceTick one;
        for (std::uint32_t ssrc = 0; ssrc < 4; ++ssrc) {
          if ((a >> ssrc & 1) == 0) continue;
          if ((b >> ssrc & 1) == 0) {
            one.speaking[ssrc] = std::nullopt;
            continue;
          }
          std::uint8_t length = 0;
          in.take(length);
          const std::size_t samples = length == 255 ? kTickSamples : length * kTickSamples / 255;
          one.speaking[ssrc] = tick_audio(samples, length, owner_ssrc == ssrc);
        }
        deliver(one);
        break;
      }
      case 2:  // the listener goes or comes
        if (a & 1)
          slot->listener.reset();
        else
          slot->listener = [](std::vector<float>) {};
        break;
      case 3:  // a stretch of silent ticks
        for (int i = 0; i < a % 64; ++i) deliver(voice::VoiceTick{});
        break;
      case 4:  // a stretch of the owner's full ticks (up to 16 s)
        for (int i = 0; i < a * 4 / 3; ++i) {
          voice::VoiceTick tick;
          if (owner_ssrc) tick.speaking[*owner_ssrc] = tick_audio(kTickSamples, b, true);
          tick.speaking[8] = tick_audio(kTickSamples, a, false);  // never the owner's
          deliver(tick);
        }
        break;
      default:  // a stretch of another member's ticks only
        for (int i = 0; i < a % 64; ++i) {
          voice::VoiceTick tick;
          tick.speaking[8] = tick_audio(kTickSamples, b, false);
          deliver(tick);
        }
        break;
    }
    check_buffer();
  }
  return 0;
}
