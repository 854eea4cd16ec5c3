#pragma once

// The GT7 track pack at its real size, for the benchmarks that build one of their own.
namespace varnell_bench {

inline constexpr int kGt7PackLoops = 84;     // forward layouts with a centre line
inline constexpr int kGt7PackReversed = 36;  // reversed layouts of the first loops
inline constexpr int kGt7PackSurveyed = 25;  // the first loops, with measured edges

}  // namespace varnell_bench
