#include "analysis/trace_recorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/channel_math.h"
#include "analysis/trace_channels.h"

namespace varnell_core::analysis {

namespace {}  // namespace

LapTraceRecorder::LapTraceRecorder() { new_live_trace(); }

void LapTraceRecorder::new_live_trace() {
  time_.clear();
  distance_.clear();
  channels_.assign(trace_channel_index().size(), {});
  next_time_ = 0;
}

void LapTraceRecorder::push_trace_point(double time_ms, double distance,
                                        std::span<const double> frame_values) {
  if (!std::isfinite(time_ms)) return;
  if (next_time_ > time_ms + kToleranceMs) return;  // too early, or time went back
  if (time_.size() >= kMaxPoints) return;
  const double due = next_time_ + kSpacingMs;
  next_time_ = std::isnan(due) ? time_ms + kMinSpacingMs : std::max(due, time_ms + kMinSpacingMs);
  time_.push_back(static_cast<float>(time_ms));
  distance_.push_back(static_cast<float>(distance));
  const auto index = trace_channel_index();
  const std::size_t count = std::min(index.size(), channels_.size());
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t pos = index[k].position;
    const double value =
        pos < frame_values.size() ? frame_values[pos] : std::numeric_limits<double>::quiet_NaN();
    channels_[k].push_back(static_cast<float>(value));
  }
}

void LapTraceRecorder::cut_back(double time_ms) {
  std::size_t keep = 0;
  while (keep < time_.size() && static_cast<double>(time_[keep]) <= time_ms) ++keep;
  time_.resize(keep);
  distance_.resize(std::min(keep, distance_.size()));
  for (std::vector<float>& channel : channels_) channel.resize(std::min(keep, channel.size()));
  next_time_ = keep == 0 ? 0 : static_cast<double>(time_.back()) + kSpacingMs;
}

std::optional<LapTrace> LapTraceRecorder::take_lap_trace() {
  std::vector<float> time = std::move(time_);
  std::vector<float> distance = std::move(distance_);
  std::vector<std::vector<float>> channels = std::move(channels_);
  new_live_trace();
  if (time.empty()) return std::nullopt;

  LapTrace trace;
  trace.time = std::move(time);
  trace.channels.reserve(channels.size() + 1);
  trace.channels.push_back({std::string(kLapDistance), std::move(distance)});
  const auto index = trace_channel_index();
  for (std::size_t k = 0; k < channels.size() && k < index.size(); ++k)
    if (any_finite(channels[k]))
      trace.channels.push_back({std::string(index[k].id), std::move(channels[k])});
  return trace;
}

}  // namespace varnell_core::analysis
