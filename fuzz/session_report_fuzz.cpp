// Any bytes as the stored analyses of a session (a JSON array of lap analyses, each read as
// the store reads it): the coaching report over them and its JSON answer. Whatever the
// figures (NaN, infinities, huge counts of zones), the report keeps its shape.
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/lap_analysis_json.h"
#include "analysis/report/report_json.h"
#include "analysis/report/session_report.h"
#include "json/json.h"

namespace analysis = varnell_core::analysis;
namespace report = varnell_core::analysis::report;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto laps = json::read_text(text, [](const json::Node& node) {
    return json::as_array(node, analysis::read_lap_analysis_node);
  });
  if (!laps) return 0;
  const report::SessionReport r = report::build_session_report(*laps);
  if (r.laps.size() != laps->size() || r.findings.size() > report::kMaxFindings ||
      r.validLaps > r.lapsAnalysed || (r.notEnoughLaps && !r.zones.empty()))
    __builtin_trap();
  for (std::size_t i = 1; i < r.zones.size(); ++i)
    if (r.zones[i].zone <= r.zones[i - 1].zone) __builtin_trap();
  (void)json::dump(report::session_report_value(r));
  return 0;
}
