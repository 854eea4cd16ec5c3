#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The columnar trace of one lap, at about 20 points per second. A plain value: whoever
// holds it owns it; it is handed between threads by moving it.
namespace varnell_core::analysis {

// Id of the channel that holds the distance travelled since the start of the lap, in metres.
// Not a catalogue channel.
inline constexpr std::string_view kLapDistance = "lap.distance";

struct TraceChannel {
  std::string id;             // a catalogue channel id, or "lap.distance"; compared bytewise
  std::vector<float> values;  // one per point of the time axis; NaN where absent
};

// Every channel has exactly as many values as `time` has points (the recorder, the rebuild
// from samples and the blob reader all keep this).
struct LapTrace {
  std::vector<float> time;  // ms since the start of the lap; increasing in live traces
  std::vector<TraceChannel> channels;
};

// The values of the first channel whose id equals `id` byte for byte.
std::optional<std::span<const float>> trace_channel(const LapTrace& trace, std::string_view id);

}  // namespace varnell_core::analysis
