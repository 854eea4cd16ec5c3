// The stored lap trace blob (gzip over the trace payload). Control byte bit 0 clear: the rest
// is the blob as stored; set: the rest is a payload, gzip-wrapped first (level from bits 1-4),
// so the payload reader sees fuzzed fields. A trace that decodes must encode to a blob that
// decodes and encodes again to the same bytes; its answer form is built too.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/trace_blob.h"
#include "analysis/trace_json.h"
#include "fuzz_input.h"
#include "json/json.h"

namespace analysis = varnell_core::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto blob = varnell_fuzz::stored_or_wrapped(data, size, varnell_fuzz::gzip_wrapped);
  if (!blob) return 0;
  const auto trace = analysis::decode_lap_trace(*blob);
  if (!trace) return 0;
  for (const auto& channel : trace->channels)
    if (channel.values.size() != trace->time.size()) __builtin_trap();
  (void)varnell_core::json::dump(analysis::trace_json(*trace));
  const std::vector<std::uint8_t> encoded = analysis::encode_lap_trace(*trace);
  const auto again = analysis::decode_lap_trace(encoded);
  if (!again || analysis::encode_lap_trace(*again) != encoded) __builtin_trap();
  return 0;
}
