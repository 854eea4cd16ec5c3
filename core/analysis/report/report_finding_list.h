#pragma once

#include <span>
#include <string_view>

#include "analysis/report/finding.h"
#include "json/json_fwd.h"

// The writer of the report answer's two item lists, `findings` and `notes`.
namespace varnell_core::analysis::report {

// One item of either list.
using ReportFinding = Finding;

// Sets answer[member] to an array of the items in list order, each an object of `kind`,
// `zone` and `gainMs` (null when absent) and `values` (null for a value that is not
// finite). A value tree cannot fail to take them, so nothing is returned.
void report_finding_list(json::Value& answer, std::string_view member,
                         std::span<const ReportFinding> items);

}  // namespace varnell_core::analysis::report
