#pragma once

// The compact telemetry message (the payload of a Telemetry link message), little-endian:
//
//   0  u64 seq   8  f64 t (its 64 bits as they are)   16 u8 cap   17 u8 source
//   18 u16 n     20 u8 keyframe (1; any other value is a delta, the encoder writes 0)
//   21 keyframe: n f32 values | delta: a bitmap of ceil(n / 8) bytes (bit i mod 8 of byte
//      i div 8 set when value i changed), then the changed values in channel order
//
// Values travel as 32-bit floats, narrowed round-to-nearest (too large: an infinity of its
// sign; NaN stays NaN) and widened back exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "normalized/frame.h"

namespace varnell_core::remote::wire {

inline constexpr std::size_t kTelemetryHeaderSize = 21;
// Every 40th message an encoder writes is a keyframe.
inline constexpr std::uint64_t kKeyframeInterval = 40;

// What a message carries besides its values.
struct TelemetryHeader {
  std::uint64_t seq = 0;
  double t = 0;  // copied bit for bit, never converted
  std::uint8_t cap = 0;
  std::uint8_t source = 0;
};

// The driver's side of one engineer connection: the values last encoded and how many
// messages were written. Owned by that engineer's sender; no lock.
class TelemetryEncoder {
 public:
  const std::vector<float>& held() const { return held_; }
  std::uint64_t frames_encoded() const { return frames_; }

 private:
  friend std::vector<std::uint8_t> encode_telemetry_values(TelemetryEncoder&,
                                                           const TelemetryHeader&,
                                                           std::span<const double>);
  std::vector<float> held_;
  std::uint64_t frames_ = 0;
};

// The engineer's side of one connection: the current values, empty at first. Owned by the
// engineer's session; no lock.
class TelemetryDecoder {
 public:
  const std::vector<float>& values() const { return values_; }

 private:
  friend std::optional<normalized::Frame> decode_telemetry_frame(TelemetryDecoder&,
                                                                 std::span<const std::uint8_t>);
  std::vector<float> values_;
};

// The message for the frame's 258 values: a keyframe when the encoder's count of messages
// is a multiple of 40 or the value count changed, else a delta of the values whose 32-bit
// pattern changed (two NaNs are equal, +0 and -0 are not). The count grows by one either way.
std::vector<std::uint8_t> encode_telemetry_frame(TelemetryEncoder& encoder,
                                                 const normalized::Frame& frame);
// The same for any number of values (another catalogue's count); at most 65,535, more throws
// std::length_error.
std::vector<std::uint8_t> encode_telemetry_values(TelemetryEncoder& encoder,
                                                  const TelemetryHeader& header,
                                                  std::span<const double> values);

// The frame a message gives, or nothing when it is refused: 20 bytes or fewer, a keyframe
// shorter than its values or of more than the catalogue's 258, a delta whose count differs
// from the values held (so one before any keyframe, unless its count is 0) or that is shorter
// than its bitmap and changed values. A refused message leaves the decoder as it was. The
// frame's values are the decoder's widened; channels past its count stay absent.
std::optional<normalized::Frame> decode_telemetry_frame(TelemetryDecoder& decoder,
                                                        std::span<const std::uint8_t> payload);

// Each 32-bit value widened exactly, in order.
std::vector<double> widen_values(std::span<const float> values);

}  // namespace varnell_core::remote::wire
