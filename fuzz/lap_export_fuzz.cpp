// The lap exporters on a stored trace: 8 bytes of a lap time (an f64, also read as the
// session start in Unix ms), one length byte and that many bytes of a text used for the
// game, car, track and driver, then a control byte and the trace blob as for trace_blob
// (stored, or a payload gzip-wrapped first). A decoded trace goes through the MoTeC writer,
// whose log must be exactly 4,276 + 124·C + 4·n·C bytes with 1 ≤ n ≤ 72,000 in every block,
// and through the CSV writer, whose text must hold one line per point after the two heads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/trace_blob.h"
#include "exports/export_file_name.h"
#include "exports/lap_csv.h"
#include "exports/motec_ld.h"
#include "fuzz_input.h"

namespace analysis = varnell_core::analysis;
namespace exports = varnell_core::exports;

namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double lap_time = 0;
  std::int64_t started = 0;
  std::memcpy(&lap_time, data, 8);
  std::memcpy(&started, data, 8);
  const std::size_t text_size = std::min<std::size_t>(data[8], size - 9);
  const std::string text(reinterpret_cast<const char*>(data + 9), text_size);
  const std::size_t rest = 9 + text_size;
  const auto blob =
      varnell_fuzz::stored_or_wrapped(data + rest, size - rest, varnell_fuzz::gzip_wrapped);
  if (!blob) return 0;
  auto trace = analysis::decode_lap_trace(*blob);
  if (!trace) return 0;

  exports::ExportedLap lap;
  lap.summary.number = static_cast<std::int32_t>(started);
  lap.summary.timeMs = lap_time;
  lap.trace = std::move(*trace);
  const exports::ExportContext context{text, text, text, text, started};

  const auto log = exports::laps_to_motec_ld(context, lap.summary, lap.trace);
  const std::size_t channels = lap.trace.channels.size();
  const std::uint32_t n = exports::ld_sample_count(lap_time, lap.trace);
  if (n < 1 || n > 72'000) __builtin_trap();
  if (log.size() != 4'276 + 124 * channels + std::size_t{4} * n * channels) __builtin_trap();
  for (std::size_t i = 0; i < channels; ++i)
    if (u32_at(log, 4'276 + 124 * i + 12) != n) __builtin_trap();

  const std::string csv = exports::laps_to_csv(context, std::span(&lap, 1));
  // Quoted texts may hold line feeds; the first line is the only place they can appear.
  std::size_t lines = 0;
  bool quoted = false;
  for (char c : csv) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) ++lines;
  }
  if (csv.empty() || csv.back() != '\n' || lines != 2 + lap.trace.time.size()) __builtin_trap();
  (void)exports::export_file_name(context, true, lap.summary.number, "ld");
  return 0;
}
