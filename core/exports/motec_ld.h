#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/lap_trace.h"
#include "exports/export_context.h"
#include "session/records/lap_summary.h"

// The MoTeC i2 log (".ld") of one lap: a 1,762-byte header, the event, venue and vehicle
// blocks, one 124-byte block per trace channel (linked both ways), then every channel's
// samples as little-endian f32 on a 20 Hz grid over the lap. Every byte the layout does not
// name is zero. Pure functions; any thread.
namespace varnell_core::exports {

inline constexpr std::size_t kLdHeaderBytes = 1'762;
inline constexpr std::size_t kLdChannelsAt = 4'276;  // the first channel block
inline constexpr std::size_t kLdChannelBlockBytes = 124;
inline constexpr std::uint32_t kLdSampleRateHz = 20;
// The longest lap a log covers: an hour, so at most 72,000 samples per channel (a stored
// trace's own point cap). Real laps are far shorter; a damaged or imported lap time of
// 1e12 ms, or an infinite one, would otherwise ask for billions of samples.
inline constexpr float kLdMaxDurationMs = 3'600'000;

// Writes `text` into buffer[offset, offset + width): its printable ASCII bytes (32-126; all
// others dropped), at most width - 1 of them, the rest of the field zero. A buffer shorter
// than offset + width is first extended with zero bytes.
void ld_write_text_field(std::vector<std::uint8_t>& buffer, std::size_t offset, std::size_t width,
                         std::string_view text);

// Samples per channel: the larger of the lap time (as f32) and the trace's last point time
// (0 without points), a NaN side giving the other, taken into 0 ... kLdMaxDurationMs (NaN
// gives 0), × 20 / 1000 rounded half away from zero, at least 1.
std::uint32_t ld_sample_count(double lap_time_ms, const analysis::LapTrace& trace);

// The UTC date "DD/MM/YYYY" and time "HH:MM:SS" of Unix ms (seconds rounded down), for
// every signed 64-bit value (the year has as many digits as it needs).
struct LdDateTime {
  std::string date;
  std::string time;
};
LdDateTime ld_date_time(std::int64_t unix_ms);

// The whole file, exactly 4,276 + 124 × C + 4 × n × C bytes for C trace channels and n =
// ld_sample_count. Never fails.
std::vector<std::uint8_t> laps_to_motec_ld(const ExportContext& context,
                                           const session::records::LapSummary& summary,
                                           const analysis::LapTrace& trace);

}  // namespace varnell_core::exports
