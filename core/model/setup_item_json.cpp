/*
 * Writes car setup lists as JSON arrays and reads them back. Reading works from the outside in:
 * null or list, then each element, then its two fields, with each step passed to the JSON kit as a
 * callback. Non-finite values go out as null and come back as NaN, so an infinity returns as NaN.
 */
#include "model/setup_item_json.h"

#include <array>
#include <limits>
#include <string_view>

#include "json/record.h"

namespace varnell_core::model {

namespace {

// The position of a key is the number used by read and require below: 0 is "key", 1 is "value".
constexpr std::array<std::string_view, 2> kSetupItemKeys = {"key", "value"};
constexpr json::RecordShape kSetupItemShape{"struct SetupItem", kSetupItemKeys};

// null is the writer's form of a non-finite value and reads as NaN.
double figure(const json::Node& node) {
  if (node.is_null()) return std::numeric_limits<double>::quiet_NaN();
  return json::as_f64(node);
}

SetupItem read_setup_item(const json::Node& node) {
  const json::Record r(node, kSetupItemShape);
  SetupItem item;
  r.read(0, item.key, json::as_string);
  r.read(1, item.value, figure);
  // Without this check an object lacking "value" would keep the default 0 and pass for a real
  // setting.
  r.require({0, 1});
  return item;
}

}  // namespace

void write_setup_items(json::Writer& out, const std::vector<SetupItem>& items) {
  out.begin_array();
  for (const SetupItem& item : items) {
    out.begin_object();
    out.key("key").string(item.key);
    out.key("value").f64(item.value);
    out.end_object();
  }
  out.end_array();
}

std::string write_setup_item_list(const std::vector<SetupItem>& items) {
  return json::written_text(items, write_setup_items);
}

std::optional<std::vector<SetupItem>> read_setup_items(const json::Node& node) {
  return json::as_optional(node,
                           [](const json::Node& n) { return json::as_array(n, read_setup_item); });
}

Result<std::optional<std::vector<SetupItem>>, json::Error> read_setup_items(
    const json::Value& value) {
  return json::read_value(value, [](const json::Node& n) { return read_setup_items(n); });
}

}  // namespace varnell_core::model
