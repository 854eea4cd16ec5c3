#pragma once

// The pace of the laps the benchmarks drive: a frame every 1/60 s, as the games send them,
// and laps of 90 s.
namespace varnell_bench {

inline constexpr double kFrameMs = 1000.0 / 60;
inline constexpr double kLapMs = 90'000;

}  // namespace varnell_bench
