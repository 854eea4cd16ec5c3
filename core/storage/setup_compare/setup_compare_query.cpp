#include "storage/setup_compare/setup_compare_query.h"

#include <array>
#include <string_view>

#include "json/record.h"

namespace varnell_core::storage::setup_compare {

namespace {

constexpr std::array<std::string_view, 3> kQueryKeys = {"sessionA", "sessionB",
                                                        "includeUnknownPit"};
constexpr json::RecordShape kQueryShape{"struct SetupCompareQuery", kQueryKeys,
                                        json::ArrayLength::Open, json::UnknownKeys::Refuse};

}  // namespace

SetupCompareQuery read_setup_compare_query(const json::Node& node) {
  const json::Record r(node, kQueryShape);
  SetupCompareQuery q;
  r.read(0, q.sessionA, json::as_string);
  r.read(1, q.sessionB, json::as_string);
  r.read(2, q.includeUnknownPit, json::as_bool);
  r.require({0, 1});
  return q;
}

Result<SetupCompareQuery> parse_setup_compare_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_setup_compare_query));
}

}  // namespace varnell_core::storage::setup_compare
