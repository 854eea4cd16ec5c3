/*
 * Builds findings, rounding each named figure as it is stored but keeping the gain as given, so
 * that ordering by gain is not affected by rounding.
 */
#include "analysis/report/finding.h"

#include <cmath>

namespace varnell_core::analysis::report {

double round_hundredths(double value) { return std::round(value * 100) / 100; }

Finding new_finding(std::string_view kind, std::optional<std::uint32_t> zone,
                    std::optional<double> gain_ms,
                    std::initializer_list<std::pair<std::string_view, double>> values) {
  Finding out{std::string(kind), zone, gain_ms, {}};
  for (const auto& [name, value] : values)
    out.values.insert_or_assign(std::string(name), round_hundredths(value));
  return out;
}

}  // namespace varnell_core::analysis::report
