#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One coaching finding or note of a session report. Plain values; any thread.
namespace varnell_core::analysis::report {

struct Finding {
  std::string kind;
  std::optional<std::uint32_t> zone;  // the ReportZone's number; none for the whole session
  std::optional<double> gainMs;       // what the finding is worth, ms, never rounded
  // Named figures, keys in byte order, each rounded to hundredths when the finding is made.
  std::map<std::string, double, std::less<>> values;

  bool operator==(const Finding&) const = default;
};

// round(v * 100) / 100 with halves away from zero (0.125 -> 0.13); non-finite stays so.
double round_hundredths(double value);

// The finding with its values rounded; a name given twice keeps its last value.
Finding new_finding(std::string_view kind, std::optional<std::uint32_t> zone,
                    std::optional<double> gain_ms,
                    std::initializer_list<std::pair<std::string_view, double>> values);

}  // namespace varnell_core::analysis::report
