// The searches from a guess give std::partition_point's, std::lower_bound's and
// std::upper_bound's answers for every guess, inside the range and outside it, over sorted
// ranges with runs of equal values, values between, before and after them and infinities.
#include "util/partition_from.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

using varnell_core::util::lower_bound_from;
using varnell_core::util::partition_point_from;
using varnell_core::util::upper_bound_from;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  std::vector<double> values;
  const char* why;
};

const Case kCases[] = {
    {{}, "empty"},
    {{5}, "one value"},
    {{0, 0, 0, 0}, "all equal"},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "distinct, past a power of two"},
    {{0, 0, 1.5, 1.5, 1.5, 3, 4, 4, 9, 9, 9, 9, 9, 12}, "runs of equal values"},
    {{-kInf, -1, 0, 0, 2, kInf, kInf}, "infinite ends"},
};

TEST(PartitionFrom, SameAnswersAsTheStandardSearchesForEveryGuess) {
  for (const Case& c : kCases) {
    const std::vector<double>& v = c.values;
    // These four lie outside the finite values of every case, and they are the only probes the
    // empty case gets.
    std::vector<double> probes = {-kInf, kInf, -100, 100};
    // Distinct neighbours in the cases are at least 1 apart, so a quarter either side of a value
    // lands strictly between it and the next. Around an infinity the sums stay infinite.
    for (const double x : v) probes.insert(probes.end(), {x, x - 0.25, x + 0.25});
    const auto n = static_cast<std::ptrdiff_t>(v.size());
    for (const double x : probes) {
      const auto lower = std::lower_bound(v.begin(), v.end(), x);
      const auto upper = std::upper_bound(v.begin(), v.end(), x);
      // The guess is a signed offset from the start of the range. For the empty case it still runs
      // from -3 to 3, none of which points at an element.
      for (std::ptrdiff_t guess = -3; guess <= n + 3; ++guess) {
        ASSERT_EQ(lower_bound_from(v.begin(), v.end(), guess, x) - v.begin(), lower - v.begin())
            << c.why << ": lower bound of " << x << " from " << guess;
        ASSERT_EQ(upper_bound_from(v.begin(), v.end(), guess, x) - v.begin(), upper - v.begin())
            << c.why << ": upper bound of " << x << " from " << guess;
      }
    }
  }
}

TEST(PartitionFrom, SubrangesOfALongLineFromNearAndFarGuesses) {
  // The running distances of a line: 5,000 steps of uneven length, some of none.
  std::vector<double> cum = {0};
  // The steps run 1.5, 2.5, 0.5 and repeat, with every seventh one zero, so the distances begin 0,
  // 1.5, 4, 4.5, 6, 8.5, 9, 9. They never decrease, which the searches need.
  for (int i = 1; i < 5000; ++i) cum.push_back(cum.back() + (i % 7 == 0 ? 0 : 0.5 + i % 3));
  const auto n = static_cast<std::ptrdiff_t>(cum.size());
  // `hi` starts at `lo`, so each start is also tried with an empty subrange.
  for (std::ptrdiff_t lo = 0; lo < n; lo += 997)
    for (std::ptrdiff_t hi = lo; hi <= n; hi += 1201)
      for (double x = -1; x < cum.back() + 2; x += 37.3) {
        // True for the values below x, so the partition point is the lower bound of x within the
        // subrange.
        const auto pred = [x](double c) { return c < x; };
        const auto first = cum.begin() + lo, last = cum.begin() + hi;
        const auto want = std::partition_point(first, last, pred);
        // Guesses count from `first`, not from the start of the whole line. They cover both ends,
        // the middle, the exact answer, one before it, two past it, and points far outside on
        // either side.
        for (const std::ptrdiff_t guess :
             {std::ptrdiff_t{-1000}, std::ptrdiff_t{0}, hi - lo, (hi - lo) / 2, want - first - 1,
              want - first, want - first + 2, n + 1000})
          ASSERT_EQ(partition_point_from(first, last, guess, pred) - cum.begin(),
                    want - cum.begin())
              << lo << ".." << hi << " at " << x << " from " << guess;
      }
}

}  // namespace
