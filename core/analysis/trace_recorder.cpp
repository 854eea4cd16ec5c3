#include "analysis/trace_recorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/channel_math.h"
#include "analysis/trace_channels.h"

namespace varnell_core::analysis {

namespace {

constexpr std::size_t kKeptRoomPoints = 12'000;  // ten minutes of points

// One row of a whole frame, each position a constant: the copies of a point compile to a
// load and a store each, with no look-up of the position and no bounds check.
template <std::size_t... I>
void copy_whole_frame_row(float* row, const double* frame, std::index_sequence<I...>) {
  static_assert(((kTraceChannelIndex[I].position < normalized::kChannelCount) && ...));
  ((row[I] = static_cast<float>(frame[kTraceChannelIndex[I].position])), ...);
}

}  // namespace

LapTraceRecorder::LapTraceRecorder() { new_live_trace(); }

void LapTraceRecorder::new_live_trace() {
  time_.clear();
  distance_.clear();
  rows_.clear();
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
  const std::size_t at = rows_.size();
  rows_.resize(at + index.size());
  float* row = rows_.data() + at;
  if (frame_values.size() >= normalized::kChannelCount) {
    copy_whole_frame_row(row, frame_values.data(),
                         std::make_index_sequence<kTraceChannelIndex.size()>{});
    return;
  }
  for (const TraceIndexEntry& entry : index) {
    const std::size_t pos = entry.position;
    *row++ = pos < frame_values.size() ? static_cast<float>(frame_values[pos])
                                       : std::numeric_limits<float>::quiet_NaN();
  }
}

void LapTraceRecorder::cut_back(double time_ms) {
  std::size_t keep = 0;
  while (keep < time_.size() && static_cast<double>(time_[keep]) <= time_ms) ++keep;
  time_.resize(keep);
  distance_.resize(keep);
  rows_.resize(keep * trace_channel_index().size());
  next_time_ = keep == 0 ? 0 : static_cast<double>(time_.back()) + kSpacingMs;
}

std::optional<LapTrace> LapTraceRecorder::take_lap_trace() {
  if (time_.empty()) {
    new_live_trace();
    return std::nullopt;
  }

  LapTrace trace;
  const std::size_t points = time_.size();
  trace.time = std::move(time_);
  const auto index = trace_channel_index();
  trace.channels.reserve(index.size() + 1);
  trace.channels.push_back({std::string(kLapDistance), std::move(distance_)});
  std::vector<float> column(points);
  for (std::size_t k = 0; k < index.size(); ++k) {
    for (std::size_t i = 0; i < points; ++i) column[i] = rows_[i * index.size() + k];
    if (!any_finite(column)) continue;
    trace.channels.push_back({std::string(index[k].id), column});
  }
  // The rows keep their room for the next lap, up to that of a long one.
  if (rows_.capacity() > kKeptRoomPoints * index.size()) std::vector<float>().swap(rows_);
  new_live_trace();
  return trace;
}

}  // namespace varnell_core::analysis
