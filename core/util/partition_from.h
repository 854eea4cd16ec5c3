#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

// Searches of a sorted range that start at a guess, for callers whose next answer is mostly
// next to the last one (a car's position along a line, frame after frame).
namespace varnell_core::util {

// std::partition_point(first, last, pred), found by looking at `first + guess` first (any
// offset; one outside the range counts as its nearer end) and widening the step each time
// away from it: a few steps when the guess is close, twice a binary search's at worst.
template <class It, class Pred>
It partition_point_from(It first, It last, std::ptrdiff_t guess, Pred pred) {
  const std::ptrdiff_t size = std::distance(first, last);
  const std::ptrdiff_t at = std::clamp<std::ptrdiff_t>(guess, 0, size);
  if (at < size && pred(first[at])) {
    // The answer is past `at`: probe ahead.
    std::ptrdiff_t lo = at + 1;
    for (std::ptrdiff_t step = 1; lo < size; step *= 2) {
      const auto probe = std::min(lo + step - 1, size - 1);
      if (!pred(first[probe])) return std::partition_point(first + lo, first + probe, pred);
      lo = probe + 1;
    }
    return last;
  }
  // The answer is at `at` or before: probe behind.
  std::ptrdiff_t hi = at;
  for (std::ptrdiff_t step = 1; hi > 0; step *= 2) {
    const auto probe = hi - std::min(step, hi);
    if (pred(first[probe])) return std::partition_point(first + probe + 1, first + hi, pred);
    hi = probe;
  }
  return first;
}

// std::lower_bound and std::upper_bound of `value` the same way.
template <class It, class T>
It lower_bound_from(It first, It last, std::ptrdiff_t guess, const T& value) {
  return partition_point_from(first, last, guess, [&](const auto& e) { return e < value; });
}

template <class It, class T>
It upper_bound_from(It first, It last, std::ptrdiff_t guess, const T& value) {
  return partition_point_from(first, last, guess, [&](const auto& e) { return !(value < e); });
}

}  // namespace varnell_core::util
