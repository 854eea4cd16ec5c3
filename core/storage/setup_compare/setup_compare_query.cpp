/*
 * Reads the parameters of a setup comparison from JSON. A single form ties each key to its member
 * and reader; the node reader applies it, and the parse function wraps that to report a failure as
 * text.
 */
#include "storage/setup_compare/setup_compare_query.h"

#include "json/record_form.h"

namespace varnell_core::storage::setup_compare {

namespace {

// In the array form values are matched by position, so the order of these fields is part of the
// format.
constexpr json::RecordForm kSetupCompareQueryForm{
    "struct SetupCompareQuery",
    {json::ArrayLength::Open, json::UnknownKeys::Refuse},
    json::required("sessionA", &SetupCompareQuery::sessionA, json::as_string),
    json::required("sessionB", &SetupCompareQuery::sessionB, json::as_string),
    json::field("includeUnknownPit", &SetupCompareQuery::includeUnknownPit, json::as_bool)};

}  // namespace

SetupCompareQuery read_setup_compare_query(const json::Node& node) {
  return kSetupCompareQueryForm(node);
}

Result<SetupCompareQuery> parse_setup_compare_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_setup_compare_query));
}

}  // namespace varnell_core::storage::setup_compare
