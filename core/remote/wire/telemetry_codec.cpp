/*
 * Packs telemetry values into keyframes and deltas, and rebuilds frames from them. Encoder and
 * decoder each hold the last 32-bit values, and a delta has meaning just against those, so
 * messages must be decoded in the order they were encoded, with none left out. The encoder updates
 * its held values while it encodes, before anything is sent; a delta that gets lost leaves its
 * channels stale until they change again or a keyframe comes. The decoder checks a whole message
 * before it touches its held values.
 */
#include "remote/wire/telemetry_codec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace varnell_core::remote::wire {
namespace {

void put_u16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::uint8_t* out, std::uint32_t v) {
  // Shifting byte by byte gives little-endian output whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u64(std::uint8_t* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get_u16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}
std::uint32_t get_u32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}
std::uint64_t get_u64(const std::uint8_t* in) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}
float get_f32(const std::uint8_t* in) { return std::bit_cast<float>(get_u32(in)); }

// A plain == would treat +0 and -0 as equal and lose the sign, and would find NaN unequal to
// itself and resend it in every delta.
bool unchanged(float held, float now) {
  return std::bit_cast<std::uint32_t>(held) == std::bit_cast<std::uint32_t>(now) ||
         (std::isnan(held) && std::isnan(now));
}

}  // namespace

std::vector<std::uint8_t> encode_telemetry_values(TelemetryEncoder& encoder,
                                                  const TelemetryHeader& header,
                                                  std::span<const double> values) {
  if (values.size() > 0xFFFF)
    throw std::length_error("telemetry message of more than 65535 values");
  const std::size_t n = values.size();
  // The count is tested before it grows, so the first message is a keyframe, then those at counts
  // 40 and 80. An extra keyframe after a change of size does not shift that rhythm.
  const bool keyframe = encoder.frames_ % kKeyframeInterval == 0 || n != encoder.held_.size();
  ++encoder.frames_;

  std::vector<std::uint8_t> out;
  out.reserve(4 * n + 32);
  out.resize(kTelemetryHeaderSize);
  put_u64(out.data(), header.seq);
  put_u64(out.data() + 8, std::bit_cast<std::uint64_t>(header.t));
  out[16] = header.cap;
  out[17] = header.source;
  put_u16(out.data() + 18, static_cast<std::uint16_t>(n));
  out[20] = keyframe ? 1 : 0;

  std::vector<float>& held = encoder.held_;
  if (keyframe) {
    held.resize(n);
    out.resize(kTelemetryHeaderSize + 4 * n);
    std::uint8_t* at = out.data() + kTelemetryHeaderSize;
    for (std::size_t i = 0; i < n; ++i, at += 4) {
      // Holds the narrowed value, the same one the decoder will have, so that later comparisons
      // match what was sent.
      held[i] = static_cast<float>(values[i]);
      put_u32(at, std::bit_cast<std::uint32_t>(held[i]));
    }
    return out;
  }
  const std::size_t bitmap = (n + 7) / 8;
  // Sized for the case that every value changed and trimmed at the end. No resize may come in
  // between, as `bits` and `at` point into this buffer.
  out.resize(kTelemetryHeaderSize + bitmap + 4 * n);
  std::uint8_t* bits = out.data() + kTelemetryHeaderSize;
  std::memset(bits, 0, bitmap);
  std::uint8_t* at = bits + bitmap;
  for (std::size_t i = 0; i < n; ++i) {
    const float now = static_cast<float>(values[i]);
    if (unchanged(held[i], now)) continue;
    // Value 10 sets bit 2 of byte 1.
    bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | (1u << (i % 8)));
    put_u32(at, std::bit_cast<std::uint32_t>(now));
    at += 4;
    held[i] = now;
  }
  // Cuts off the unused room: 258 values with 2 changed take 21 + 33 + 8 = 62 bytes.
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

std::vector<std::uint8_t> encode_telemetry_frame(TelemetryEncoder& encoder,
                                                 const normalized::Frame& frame) {
  return encode_telemetry_values(encoder, {frame.seq, frame.t, frame.cap, frame.source}, frame.v);
}

std::optional<normalized::Frame> decode_telemetry_frame(TelemetryDecoder& decoder,
                                                        std::span<const std::uint8_t> payload) {
  // Guarantees that byte 20 can be read and that the body size below cannot wrap.
  if (payload.size() <= 20) return std::nullopt;
  const std::uint8_t* in = payload.data();
  // Built in place: the frame is 2 KiB, and a copy of it would cost as much as the decode.
  std::optional<normalized::Frame> out(std::in_place);
  normalized::Frame& frame = *out;
  frame.seq = get_u64(in);
  frame.t = std::bit_cast<double>(get_u64(in + 8));
  frame.cap = in[16];
  frame.source = in[17];
  const std::size_t n = get_u16(in + 18);
  const std::uint8_t* body = in + kTelemetryHeaderSize;
  const std::size_t body_size = payload.size() - kTelemetryHeaderSize;
  std::vector<float>& values = decoder.values_;

  if (in[20] == 1) {
    // A frame holds the catalogue's channels; a driver with more is refused earlier, by the
    // registry hash of its hello.
    if (n > normalized::kChannelCount || body_size < 4 * n) return std::nullopt;
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = get_f32(body + 4 * i);
  } else {
    const std::size_t bitmap = (n + 7) / 8;
    // A delta must match the held count, which also keeps n within the limit that the keyframe
    // passed.
    if (n != values.size() || body_size < bitmap) return std::nullopt;
    // Every changed value must be there before any is applied, so that a delta cut short
    // never leaves the decoder half-way between two frames.
    // Bits past position n - 1 in the last byte stand for no channel and are not looked at.
    std::size_t changed = 0;
    for (std::size_t b = 0; b < bitmap; ++b) {
      // Masks the last byte when n is no multiple of 8: for n = 258 it holds two channels, so the
      // mask is 3.
      const unsigned used = b + 1 < bitmap || n % 8 == 0 ? 0xFFu : (1u << (n % 8)) - 1;
      changed += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(body[b]) & used));
    }
    if (body_size - bitmap < 4 * changed) return std::nullopt;
    const std::uint8_t* at = body + bitmap;
    for (std::size_t b = 0; b < bitmap; ++b) {
      // Each round clears the lowest set bit, so channels come in ascending order, the order in
      // which the encoder wrote their values.
      for (unsigned bits = body[b]; bits != 0; bits &= bits - 1) {
        const std::size_t i = 8 * b + static_cast<std::size_t>(std::countr_zero(bits));
        // Later bits in this byte are higher still, so none of them can name a channel.
        if (i >= n) break;
        values[i] = get_f32(at);
        at += 4;
      }
    }
  }
  // Copies all held values, not just the changed ones, so a delta also gives a full frame.
  for (std::size_t i = 0; i < values.size(); ++i) frame.v[i] = values[i];
  return out;
}

std::vector<double> widen_values(std::span<const float> values) {
  return {values.begin(), values.end()};
}

}  // namespace varnell_core::remote::wire
