/*
 * Finds a channel by linear scan and returns a view, valid only while the trace's values stay
 * alive and unmoved.
 */
#include "analysis/lap_trace.h"

namespace varnell_core::analysis {

std::optional<std::span<const float>> trace_channel(const LapTrace& trace, std::string_view id) {
  for (const TraceChannel& channel : trace.channels)
    if (channel.id == id) return std::span<const float>(channel.values);
  return std::nullopt;
}

}  // namespace varnell_core::analysis
