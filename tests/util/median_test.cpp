#include "util/median.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace varnell_core::util {
namespace {

struct Case {
  const char* name;
  std::vector<double> in;
  std::vector<double> out;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ValuesNearMedian : public testing::TestWithParam<Case> {};

TEST_P(ValuesNearMedian, KeepsValuesWithinSevenPercentInInputOrder) {
  EXPECT_EQ(values_near_median(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValuesNearMedian,
    testing::Values(
        // Sorted: 89,500 90,000 91,000 120,000; index 2 is 91,000, bound 6,370.
        Case{"outlier_dropped", {90'000, 91'000, 120'000, 89'500}, {90'000, 91'000, 89'500}},
        Case{"empty", {}, {}}, Case{"single", {75'000}, {75'000}},
        // Median 100 (index 2 of five), bound 7: 93 and 107 on the bound stay, 92.9 goes.
        Case{"bound_inclusive", {93, 100, 107, 92.9, 100}, {93, 100, 107, 100}},
        Case{"negative_median_keeps_nothing", {-5, -4, -3}, {}},
        // NaN sorts last: with two finite values the upper middle is the NaN, keeping none.
        Case{"nan_never_kept", {1, 1, NAN}, {1, 1}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace varnell_core::util
