// Any bytes as a sequence of telemetry messages through one decoder, its state carried from
// one to the next. Input: messages, each two bytes of its length (little-endian) then that
// many bytes (the last takes what is left). A refused message leaves the decoder as it was; an
// accepted one holds at most the catalogue's 258 values, gives the frame its header and the
// held values widened (the channels past them absent), and the held values encoded afresh as
// a keyframe decode to the same bits (NaN as NaN).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "remote/wire/telemetry_codec.h"

namespace {

namespace wire = varnell_core::remote::wire;
namespace normalized = varnell_core::normalized;

void require(bool holds) {
  if (!holds) std::abort();
}

bool same_value(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

void check_accepted(const std::vector<float>& held, const normalized::Frame& frame,
                    std::span<const std::uint8_t> payload) {
  require(held.size() <= normalized::kChannelCount);
  std::uint64_t seq = 0;
  std::memcpy(&seq, payload.data(), 8);
  require(frame.seq == seq && frame.cap == payload[16] && frame.source == payload[17]);
  for (std::size_t i = 0; i < frame.v.size(); ++i) {
    if (i >= held.size()) {
      require(std::isnan(frame.v[i]));
    } else {
      require(same_value(static_cast<float>(frame.v[i]), held[i]));
    }
  }
  const std::vector<double> wide = wire::widen_values(held);
  wire::TelemetryEncoder encoder;
  wire::TelemetryDecoder fresh;
  const auto again = wire::decode_telemetry_frame(
      fresh,
      wire::encode_telemetry_values(encoder, {frame.seq, frame.t, frame.cap, frame.source}, wide));
  require(again.has_value() && fresh.values().size() == held.size());
  for (std::size_t i = 0; i < held.size(); ++i) require(same_value(fresh.values()[i], held[i]));
  require(std::bit_cast<std::uint64_t>(again->t) == std::bit_cast<std::uint64_t>(frame.t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wire::TelemetryDecoder decoder;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    const std::span<const std::uint8_t> payload(data + at + 2, length);
    at += 2 + length;
    const std::vector<float> before = decoder.values();
    const auto frame = wire::decode_telemetry_frame(decoder, payload);
    if (!frame) {
      require(decoder.values().size() == before.size());
      for (std::size_t i = 0; i < before.size(); ++i)
        require(std::bit_cast<std::uint32_t>(decoder.values()[i]) ==
                std::bit_cast<std::uint32_t>(before[i]));
      continue;
    }
    check_accepted(decoder.values(), *frame, payload);
  }
  return 0;
}
