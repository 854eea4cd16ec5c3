#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/lap_trace.h"

// The stored form of a lap trace (the `trace` column of `stored_laps`, the writer's journal,
// shared-session files): one gzip member at level 6 over a little-endian payload
//   u8 version (1) | u32 n points | u16 c channels | n × f32 time |
//   c × (u8 id length | id | u8 kind: 1 constant → one f32, 2 full → n × f32)
// Pure functions; any thread.
namespace varnell_core::analysis {

// Reader limits: a corrupt blob can claim no more memory than the largest live trace needs
// (72,000 points × 73 full channels with their ids is 21,313,280 bytes of payload).
inline constexpr std::size_t kTraceBlobMaxPayload = 21'316'104;
inline constexpr std::uint32_t kTraceBlobMaxPoints = 72'000;
inline constexpr std::uint16_t kTraceBlobMaxChannels = 80;

// What a decoded trace may hold, whatever its stream claims: the largest trace a live lap
// produces (72,000 points of the time, the distance and every trace channel), as floats.
// A constant channel is stored as one value but decodes to one per point, so this bounds
// the decoded trace where the payload limit cannot.
inline constexpr std::size_t kTraceBlobMaxDecodedFloats = std::size_t{kTraceBlobMaxPoints} * 74;

// Whether the blob's header (inflated alone, before anything else) claims more points or
// channels than the limits above allow; false for a blob whose header cannot be read.
bool is_oversized_lap_trace(std::span<const std::uint8_t> blob);

// What one request may decode of lap traces in all, counted as lap_trace_shape's values
// before any of them is decoded: a whole-session export, a shared-session import. 32 Mi
// values are some 370 laps of 90 s at 20 Hz with 48 channels (a CSV of about 250 MB); 100
// laps of the largest trace a lap can hold pass it 16 times.
inline constexpr std::uint64_t kRequestTraceValueBudget = std::uint64_t{32} << 20;

// The size a blob's header gives: `values` is what decode_lap_trace makes of it, the time
// and every channel at every point (a constant channel too).
struct LapTraceShape {
  std::uint32_t points = 0;
  std::uint16_t channels = 0;
  std::uint64_t values() const { return std::uint64_t{points} * (1 + std::uint64_t{channels}); }
};

// The header alone, inflated as is_oversized_lap_trace does; none when it cannot be read or
// is oversized (decode_lap_trace then gives nothing). A blob cut after its header still has
// one, so a prefix of the stored bytes will do.
std::optional<LapTraceShape> lap_trace_shape(std::span<const std::uint8_t> blob);

// Channels whose value count differs from the point count, or whose id is longer than 255
// bytes, are left out. Never fails: empty bytes when compression fails.
std::vector<std::uint8_t> encode_lap_trace(const LapTrace& trace);

// Nothing for any blob that is not a valid, complete payload within the limits, and for an
// oversized one (is_oversized_lap_trace) before more than its header is inflated. A stream
// that inflates beyond the largest payload its header allows is cut there and the cut
// payload is what gets parsed.
std::optional<LapTrace> decode_lap_trace(std::span<const std::uint8_t> blob);

}  // namespace varnell_core::analysis
