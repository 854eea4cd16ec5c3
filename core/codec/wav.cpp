/*
 * Converts between WAV bytes and samples. read_wav walks the chunks, lets read_format check the
 * "fmt " chunk, then decodes the first "data" chunk frame by frame through sample_at, averages the
 * channels and passes the mono signal to resample_to_speech_rate. wav_pcm16_bytes goes the other
 * way, writing a fixed 44-byte header and then the samples as given, with no resampling.
 */
#include "codec/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace varnell_core::codec {
namespace {

constexpr char kNotWav[] = "not a WAV file";
constexpr char kUnsupported[] = "unsupported WAV format";
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Assembled byte by byte, so p needs no alignment; two readable bytes are the caller's duty.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Format {
  std::uint16_t encoding = 0;  // kFormatPcm or kFormatFloat
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  // read_wav divides by this and by channels; read_format lets neither through as zero.
  std::uint16_t block = 0;  // bytes per frame
};

Result<Format> read_format(std::span<const std::uint8_t> chunk) {
  if (chunk.size() < 16) return fail(kUnsupported);
  Format f;
  // Offsets follow the standard layout; the byte rate at 8 to 11 is not looked at.
  f.encoding = u16(&chunk[0]);
  f.channels = u16(&chunk[2]);
  f.rate = u32(&chunk[4]);
  f.block = u16(&chunk[12]);
  const std::uint16_t bits = u16(&chunk[14]);
  if (f.encoding == kFormatExtensible) {
    // The sub-format GUID's first two bytes carry the plain format code.
    if (chunk.size() < 26) return fail(kUnsupported);
    // The GUID starts at 24: 16 basic bytes, then extension size (2), valid bits (2) and channel
    // mask (4).
    f.encoding = u16(&chunk[24]);
  }
  const bool pcm16 = f.encoding == kFormatPcm && bits == 16;
  const bool float32 = f.encoding == kFormatFloat && bits == 32;
  if (!pcm16 && !float32) return fail(kUnsupported);
  if (f.channels < 1 || f.channels > 8 || f.rate < 8'000 || f.rate > 48'000)
    return fail(kUnsupported);
  // Stereo 16-bit must announce 4 bytes per frame. read_wav relies on this match to stay inside a
  // frame when it steps from channel to channel.
  if (f.block != f.channels * (bits / 8)) return fail(kUnsupported);
  return f;
}

float sample_at(const std::uint8_t* p, std::uint16_t encoding) {
  // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
  if (encoding == kFormatPcm)
    return static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
  float v;
  std::memcpy(&v, p, sizeof v);  // little-endian target
  // Tested before the clamp, since comparisons with NaN are false and std::clamp would hand it
  // back.
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

std::vector<float> resample_to_speech_rate(std::span<const float> input, std::uint32_t rate) {
  if (rate == 0 || input.empty()) return {};
  if (rate == kSpeechRate) return {input.begin(), input.end()};
  const std::size_t count =
      static_cast<std::size_t>(static_cast<std::uint64_t>(input.size()) * kSpeechRate / rate);
  std::vector<float> out(count);
  const std::size_t last = input.size() - 1;
  for (std::size_t j = 0; j < count; ++j) {
    // Position in the input in whole samples and a fraction, exact in integers.
    const std::uint64_t scaled = static_cast<std::uint64_t>(j) * rate;
    // At 44,100 Hz, j = 1 gives 44,100 / 16,000: sample 2 with remainder 12,100, a fraction of
    // about 0.756.
    const std::size_t i = static_cast<std::size_t>(scaled / kSpeechRate);
    const float frac = static_cast<float>(scaled % kSpeechRate) / static_cast<float>(kSpeechRate);
    const float a = input[i];
    // When upsampling, the last outputs lie beyond the final input sample. Two samples at 8 kHz
    // give four outputs, and j = 3 lands at 1.5, so the last sample is held instead of reading
    // past the end.
    const float b = input[std::min(i + 1, last)];
    out[j] = a + (b - a) * frac;
  }
  return out;
}

Result<WavAudio> read_wav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail(kNotWav);
  std::optional<Format> format;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* header = bytes.data() + at;
    const std::size_t size = u32(header + 4);
    at += 8;
    // The claimed size is cut to what is there, so body never reaches past the input.
    const std::size_t available = std::min(size, bytes.size() - at);
    const auto body = bytes.subspan(at, available);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      VARNELL_ASSIGN_OR_RETURN(format, read_format(body));
    } else if (std::memcmp(header, "data", 4) == 0) {
      // Without the format the frame size is unknown, so the order of the two chunks matters.
      if (!format) return fail(kNotWav);
      WavAudio audio;
      audio.rate = format->rate;
      audio.channels = format->channels;
      // Integer division drops a partial last frame: 10 bytes at 4 per frame give 2 frames.
      audio.frames = body.size() / format->block;
      const std::size_t width = format->block / format->channels;
      std::vector<float> mono(audio.frames);
      for (std::size_t i = 0; i < audio.frames; ++i) {
        const std::uint8_t* frame = body.data() + i * format->block;
        float sum = 0.0f;
        for (std::size_t c = 0; c < format->channels; ++c)
          sum += sample_at(frame + c * width, format->encoding);
        mono[i] = sum / static_cast<float>(format->channels);
      }
      audio.samples = resample_to_speech_rate(mono, format->rate);
      return audio;
    }
    // Chunks are padded to an even size.
    if (size > bytes.size() - at) break;
    // A chunk of 5 bytes moves on by 6. The check above has already ended the walk for a chunk
    // that claims more than remains.
    at += size + (size & 1);
  }
  return fail(kNotWav);
}

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The array type admits only four-character literals; the terminating zero is the fifth element
// and is not written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int at = 0; at < 4; ++at) out.push_back(static_cast<std::uint8_t>(tag[at]));
}

}  // namespace

std::vector<std::uint8_t> wav_pcm16_bytes(std::span<const std::int16_t> samples, std::uint32_t rate,
                                          std::uint16_t channels) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36.
  put_u32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, channels);
  put_u32(out, rate);
  // Bytes per second: 16,000 Hz mono gives 32,000.
  put_u32(out, rate * channels * 2);
  put_u16(out, static_cast<std::uint16_t>(channels * 2));
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (const std::int16_t sample : samples) put_u16(out, static_cast<std::uint16_t>(sample));
  return out;
}

}  // namespace varnell_core::codec
