/*
 * Builds WAV files in memory and checks what read_wav makes of them: mono float samples at 16 kHz,
 * next to the rate, channel and frame counts. pcm16 or float32 encodes the samples, wav wraps them
 * in chunks according to a WavSpec, and a test then varies a field or cuts bytes to provoke a
 * refusal. The last test reads back the output of wav_pcm16_bytes instead.
 */
#include "codec/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace codec = varnell_core::codec;

namespace {

// The defaults describe a file read_wav accepts, so a test names just the fields it varies.
struct WavSpec {
  std::uint16_t format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  std::uint16_t channels = 1;
  std::uint32_t rate = 16'000;
  std::uint16_t bits = 16;
  std::uint16_t sub_format = 1;  // of the extensible format
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A WAV file of `spec` whose data chunk holds `data`; `data_size` overrides the chunk's size.
std::vector<std::uint8_t> wav(const WavSpec& spec, const std::vector<std::uint8_t>& data,
                              std::optional<std::uint32_t> data_size = std::nullopt) {
  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  put32(out, 0);  // readers ignore the RIFF size
  put_tag(out, "WAVE");
  put_tag(out, "LIST");  // a chunk of odd size before fmt, skipped with its pad byte
  put32(out, 3);
  out.insert(out.end(), {'a', 'b', 'c', 0});
  put_tag(out, "fmt ");
  const bool extensible = spec.format == 0xFFFE;
  // 40 is the 16 basic bytes, the 2-byte extension size and the 22 bytes it announces: 2 of valid
  // bits, 4 of channel mask and a 16-byte sub-format id.
  put32(out, extensible ? 40 : 16);
  put16(out, spec.format);
  put16(out, spec.channels);
  put32(out, spec.rate);
  put32(out, spec.rate * spec.channels * spec.bits / 8);
  put16(out, static_cast<std::uint16_t>(spec.channels * spec.bits / 8));
  put16(out, spec.bits);
  if (extensible) {
    put16(out, 22);
    put16(out, spec.bits);
    put32(out, 0);
    put16(out, spec.sub_format);
    // The sub-format id begins with the format code. Its other 14 bytes stay zero here, so the
    // extensible float test passes just when the reader goes by the code alone.
    out.insert(out.end(), 14, 0);
  }
  put_tag(out, "data");
  put32(out, data_size.value_or(static_cast<std::uint32_t>(data.size())));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out;
  for (const auto s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::vector<std::uint8_t> float32(const std::vector<float>& samples) {
  std::vector<std::uint8_t> out(samples.size() * 4);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

TEST(Wav, Pcm16MonoAt16kIsTakenAsItIs) {
  // Samples are divided by 32,768, so -32768 reaches -1.0 exactly and 32767 stays just below 1.0.
  const auto audio = codec::read_wav(wav({}, pcm16({0, 16384, -32768, 32767})));
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->frames, 4u);
  EXPECT_EQ(audio->samples, (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));
}

TEST(Wav, ChannelsAreAveragedToMono) {
  // The first frame gives (16384 + 0) / 2 / 32768 = 0.25; channels still reports the 2 of the
  // file.
  const auto audio = codec::read_wav(wav({.channels = 2}, pcm16({16384, 0, -16384, -16384})));
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->samples, (std::vector<float>{0.25f, -0.5f}));
}

TEST(Wav, FloatsAreClampedAndNanIsSilence) {
  for (const std::uint16_t format : {std::uint16_t{3}, std::uint16_t{0xFFFE}}) {
    const auto audio = codec::read_wav(
        wav({.format = format, .bits = 32, .sub_format = 3}, float32({0.25f, 3.0f, -7.0f, NAN})));
    ASSERT_TRUE(audio) << audio.error();
    EXPECT_EQ(audio->samples, (std::vector<float>{0.25f, 1.0f, -1.0f, 0.0f})) << format;
  }
}

// floor(N * 16,000 / rate) samples, linear between the neighbours.
TEST(Wav, ResamplesLinearlyToSixteenKilohertz) {
  // The 44.1 kHz row reaches 441,000 * 16,000 = 7,056,000,000, more than 32 bits hold, and the
  // last row gives floor(1.45) = 1.
  const struct {
    std::uint32_t rate;
    std::size_t frames;
    std::size_t want;
  } cases[] = {{48'000, 24'000, 8'000},
               {44'100, 441'000, 160'000},
               {8'000, 3, 6},
               {22'050, 11'025, 8'000},
               {11'025, 1, 1}};
  for (const auto& c : cases) {
    std::vector<std::int16_t> ramp(c.frames);
    for (std::size_t i = 0; i < c.frames; ++i) ramp[i] = static_cast<std::int16_t>(i % 1000);
    const auto audio = codec::read_wav(wav({.rate = c.rate}, pcm16(ramp)));
    ASSERT_TRUE(audio) << audio.error();
    EXPECT_EQ(audio->samples.size(), c.want) << c.rate;
  }
  const auto up = codec::read_wav(wav({.rate = 8'000}, pcm16({0, 16384, 0})));
  ASSERT_TRUE(up);
  // Output sample i is read at position i / 2, so index 1 lies midway between 0.0 and 0.5; index 5
  // falls at 2.5, past the last input sample.
  EXPECT_EQ(up->samples, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.0f}));
}

// A data chunk announcing more than the file holds keeps the whole frames present.
TEST(Wav, OversizedDataChunkKeepsWholeFrames) {
  auto data = pcm16({100, 200, 300});
  data.push_back(7);  // half a frame
  // The 7 bytes present hold 7 / 2 = 3 whole frames whatever the header says; adding the announced
  // size to an offset in 32 bits would wrap.
  const auto audio = codec::read_wav(wav({}, data, 0xFFFFFFFF));
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->frames, 3u);
}

TEST(Wav, RefusesWhatIsNotSupported) {
  const std::string text = "hello, not a sound";
  const std::vector<std::uint8_t> plain(text.begin(), text.end());
  auto no_fmt = wav({}, pcm16({1, 2}));
  // The RIFF header takes 12 bytes and the LIST chunk another 12, so the fmt tag sits at offset
  // 24.
  std::memcpy(no_fmt.data() + 24, "junk", 4);  // the fmt chunk renamed
  auto no_data = wav({}, {});
  no_data.resize(no_data.size() - 8);  // the data chunk's header cut off
  // The two error texts separate a broken chunk structure from a format that is not handled. The
  // limits of 8 and 48 kHz are themselves accepted, as the resampling table shows.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string error;
    const char* why;
  } cases[] = {
      {plain, "not a WAV file", "text"},
      {{}, "not a WAV file", "empty"},
      {no_fmt, "not a WAV file", "data without fmt"},
      {no_data, "not a WAV file", "no data chunk"},
      {wav({.bits = 8}, {1, 2}), "unsupported WAV format", "8-bit"},
      {wav({.bits = 24}, {1, 2, 3}), "unsupported WAV format", "24-bit"},
      {wav({.format = 3, .bits = 16}, {1, 2}), "unsupported WAV format", "16-bit float"},
      {wav({.format = 2}, {1, 2}), "unsupported WAV format", "ADPCM"},
      {wav({.format = 0xFFFE, .sub_format = 2}, {1, 2}), "unsupported WAV format",
       "extensible ADPCM"},
      {wav({.channels = 9}, pcm16(std::vector<std::int16_t>(9))), "unsupported WAV format",
       "nine channels"},
      {wav({.channels = 0}, {}), "unsupported WAV format", "no channel"},
      {wav({.rate = 7'999}, pcm16({1})), "unsupported WAV format", "below 8 kHz"},
      {wav({.rate = 48'001}, pcm16({1})), "unsupported WAV format", "above 48 kHz"},
  };
  for (const auto& c : cases) {
    const auto audio = codec::read_wav(c.bytes);
    ASSERT_FALSE(audio) << c.why;
    EXPECT_EQ(audio.error(), c.error) << c.why;
  }
}

}  // namespace

namespace {

TEST(WavWriter, Pcm16FilesReadBackWithTheirFormatAndSound) {
  // Both channels of each frame are equal, so averaging to mono gives the written values back.
  const std::vector<std::int16_t> stereo{0, 0, 16384, 16384, -16384, -16384, 32767, 32767};
  const auto bytes = varnell_core::codec::wav_pcm16_bytes(stereo, 16000, 2);
  // 44 is 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header.
  ASSERT_EQ(bytes.size(), 44u + stereo.size() * 2);
  const auto read = varnell_core::codec::read_wav(bytes);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->rate, 16000u);
  EXPECT_EQ(read->channels, 2u);
  EXPECT_EQ(read->frames, 4u);
  EXPECT_EQ(read->samples, (std::vector<float>{0.0f, 0.5f, -0.5f, 32767.0f / 32768.0f}));
}

}  // namespace
