// The stored lap samples blob (raw DEFLATE over the samples payload). Control byte bit 0
// clear: the rest is the blob as stored; set: the rest is a payload, deflated first (level
// from bits 1-4), so the record reader sees fuzzed fields. Samples that decode must encode to
// a blob that decodes to as many samples and encodes again to the same bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codec/deflate.h"
#include "fuzz_input.h"
#include "json/json.h"
#include "storage/samples/samples_blob.h"

namespace samples = varnell_core::storage::samples;
namespace codec = varnell_core::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto blob = varnell_fuzz::stored_or_wrapped(
      data, size, [](std::span<const std::uint8_t> payload, int level) {
        return codec::deflate_raw(payload, level);
      });
  if (!blob) return 0;
  const auto decoded = samples::decode_lap_samples(*blob);
  if (!decoded) return 0;
  if (decoded->size() > samples::kMaxBlobSamples) __builtin_trap();
  for (const auto& sample : *decoded)
    (void)varnell_core::json::dump(samples::lap_sample_value(sample));
  const std::vector<std::uint8_t> encoded = samples::encode_lap_samples(*decoded);
  const auto again = samples::decode_lap_samples(encoded);
  if (!again || again->size() != decoded->size() || samples::encode_lap_samples(*again) != encoded)
    __builtin_trap();
  return 0;
}
