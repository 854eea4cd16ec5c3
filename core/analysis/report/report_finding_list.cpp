/*
 * Writes findings into a JSON answer: each item becomes an object, the objects are collected in a
 * local array, and the finished array is moved into the named member.
 */
#include "analysis/report/report_finding_list.h"

#include <string>
#include <utility>

#include "json/json.h"

namespace varnell_core::analysis::report {

void report_finding_list(json::Value& answer, std::string_view member,
                         std::span<const ReportFinding> items) {
  // Made an array from the start, so that no items gives an empty list and not null.
  json::Value list = json::Value::array();
  for (const ReportFinding& item : items) {
    json::Value out = json::Value::object();
    out["kind"] = item.kind;
    out["zone"] = item.zone ? json::Value(*item.zone) : json::Value(nullptr);
    out["gainMs"] = item.gainMs ? json::number(*item.gainMs) : json::Value(nullptr);
    // Built as an object even without figures, so readers can rely on its type.
    json::Value values = json::Value::object();
    for (const auto& [name, value] : item.values) values[name] = json::number(value);
    out["values"] = std::move(values);
    list.push_back(std::move(out));
  }
  answer[std::string(member)] = std::move(list);
}

}  // namespace varnell_core::analysis::report
