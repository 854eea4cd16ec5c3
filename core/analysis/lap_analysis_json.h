#pragma once

#include <string>
#include <string_view>

#include "analysis/lap_analysis.h"
#include "base/result.h"
#include "json/json_fwd.h"

// The JSON form of a LapAnalysis, the same wherever it travels (`stored_laps.analysis`, the
// writer's journal, the `lap_analyses` answer). Pure functions; any thread.
namespace varnell_core::analysis {

// Compact text, keys in declaration order, every key written (absent values as null). Floats
// in their shortest form with a fraction kept (3.0); a non-finite float is written null.
std::string write_lap_analysis_json(const LapAnalysis& analysis);

// The same record as a value tree (its objects print their keys in byte order), for answers
// built as trees.
json::Value lap_analysis_value(const LapAnalysis& analysis);

// Reads the text form, or the positional array form of any record. Unknown keys are skipped,
// a repeated key fails, missing keys take their defaults ({} and [] read as the default
// record). `null` in `timeMs`, `lengthM`, the plain zone figures and the split times reads as
// NaN, so one lap with a broken time axis does not make its session's analyses unreadable.
Result<LapAnalysis, json::Error> read_lap_analysis(std::string_view text);

// The reader of one record inside a larger document (the writer's journal).
LapAnalysis read_lap_analysis_node(const json::Node& node);

}  // namespace varnell_core::analysis
