#pragma once

#include <optional>
#include <span>

// The statistics every figure of the session report is taken with. Pure; any thread.
namespace varnell_core::analysis::report {

// The median of the finite values (others dropped first): the middle one for an odd count,
// the mean of the two middle ones for an even count; none when no finite value is left.
std::optional<double> median_of(std::span<const double> values);

// The mean of all values; none for no values.
std::optional<double> mean_of(std::span<const double> values);

// The population standard deviation (dividing by the count) of all values; none for no
// values.
std::optional<double> population_sd(std::span<const double> values);

}  // namespace varnell_core::analysis::report
