// Any bytes as a recording file: a recording within the format's limits or one of the
// reader's sentences; never a crash. What reads keeps the format's promises.
#include <cstdint>
#include <span>

#include "recorder/file/recording_reader.h"

namespace file = varnell_core::recorder::file;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  file::MemorySource source(std::span<const std::uint8_t>(data, size));
  const auto read = file::read_recording(source);
  if (!read) return 0;
  const bool frames = read->meta.formatVersion == 2;
  const file::ReadLimits limits;
  if (read->samples.size() > limits.samples) __builtin_trap();
  std::uint32_t last = 0;
  for (const file::RecordedSample& s : read->samples) {
    if (s.time_ms < last) __builtin_trap();
    last = s.time_ms;
    if (frames ? s.kind != 0 : s.kind > 3) __builtin_trap();
    if (!frames && s.payload.size() > limits.packet_payload) __builtin_trap();
  }
  return 0;
}
