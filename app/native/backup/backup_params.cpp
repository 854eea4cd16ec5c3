/*
 * Reads the backup requests' parameters into records and writes records back as JSON objects. Each
 * reader gives `read_record` a table of field names, the number of leading required fields and a
 * callback that stores a value by its index. Errors are thrown from any depth, nested options
 * included, and `read_params` turns them into a failed result. The writers use the same keys as
 * the tables, so the two must change together.
 */
#include "app/native/backup/backup_params.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "json/json.h"

namespace varnell_app::native::backup {

namespace json = varnell_core::json;
using varnell_core::Result;

namespace {

// The order in these tables matters: it gives the positions in the array form and the indexes the
// callbacks branch on, and required fields must come first.
constexpr std::array<std::string_view, 1> kExportNames = {"includeRecordings"};
constexpr std::array<std::string_view, 1> kTokenNames = {"token"};
constexpr std::array<std::string_view, 2> kRestoreNames = {"token", "options"};
constexpr std::array<std::string_view, 2> kOptionNames = {"settings", "dashboards"};

// One record's fields: an object's members in the order they come (a value tree keeps its
// keys in byte order), each known one handed to `read_field(index, value)` at once, an
// unknown one refused; then the first of the `required` leading fields that was absent. An
// array's values by position, then a length error: more values than fields, or fewer than
// `required`. Throws the kit's ReadError.
template <class F>
void read_record(const json::Node& node, std::string_view expected,
                 std::span<const std::string_view> names, std::size_t required, F&& read_field) {
  if (node.is_object()) {
    // Two slots are enough for the longest table here; a record with a third field needs a larger
    // array.
    std::array<bool, 2> seen{};
    for (const auto& member : node.members) {
      const auto it = std::find(names.begin(), names.end(), member.key.view());
      if (it == names.end()) json::fail_at(node, json::unknown_field_message(member.key, names));
      const auto index = static_cast<std::size_t>(it - names.begin());
      // Read before later keys are looked at, so a bad value is reported ahead of a later unknown
      // key or a missing field.
      read_field(index, member.value);
      seen[index] = true;
    }
    // Goes in table order, so an empty object given for a restore reports `token`, not `options`.
    for (std::size_t i = 0; i < required; ++i)
      if (!seen[i]) json::fail_at(node, "missing field `" + std::string(names[i]) + "`");
    return;
  }
  if (!node.is_array()) json::fail_type(node, expected);
  const std::size_t given = node.items.size();
  // Values are read before the length is judged: for a restore, [5] fails on the type of 5, while
  // ["a"] reads the token and then fails because 1 is less than 2.
  for (std::size_t i = 0; i < std::min(given, names.size()); ++i) read_field(i, node.items[i]);
  if (given > names.size()) json::fail_at(node, json::fewer_elements_message(given));
  if (given < required)
    json::fail_at(node, json::invalid_length_message(given, expected, names.size()));
}

Options read_options(const json::Node& node) {
  Options options;
  // Nothing is required, so {} and [] leave both options false, and [true] sets `settings` alone.
  read_record(node, "struct Options", kOptionNames, 0, [&](std::size_t i, const json::Node& v) {
    (i == 0 ? options.settings : options.dashboards) = json::as_bool(v);
  });
  return options;
}

template <class T, class F>
Result<T> read_params(const json::Value& params, F&& read) {
  return json::with_text_error(json::read_value(params, std::forward<F>(read)));
}

}  // namespace

Result<ExportParams> read_export_params(const json::Value& params) {
  return read_params<ExportParams>(params, [](const json::Node& node) {
    ExportParams out;
    read_record(
        node, "struct ExportParams", kExportNames, 1,
        [&](std::size_t, const json::Node& v) { out.includeRecordings = json::as_bool(v); });
    return out;
  });
}

Result<EmptyParams> read_empty_params(const json::Value& params) {
  return read_params<EmptyParams>(params, [](const json::Node& node) {
    // With an empty table every key is unknown and every array element is one too many, so the
    // callback never runs.
    read_record(node, "struct EmptyParams", {}, 0, [](std::size_t, const json::Node&) {});
    return EmptyParams{};
  });
}

Result<TokenParams> read_token_params(const json::Value& params) {
  return read_params<TokenParams>(params, [](const json::Node& node) {
    TokenParams out;
    read_record(node, "struct TokenParams", kTokenNames, 1,
                [&](std::size_t, const json::Node& v) { out.token = json::as_string(v); });
    return out;
  });
}

Result<RestoreParams> read_backup_params(const json::Value& params) {
  return read_params<RestoreParams>(params, [](const json::Node& node) {
    RestoreParams out;
    // Both fields are required: `options` may be empty but not absent.
    read_record(node, "struct RestoreParams", kRestoreNames, 2,
                [&](std::size_t i, const json::Node& v) {
                  if (i == 0)
                    out.token = json::as_string(v);
                  else
                    out.options = read_options(v);
                });
    return out;
  });
}

json::Value backup_params_json(const ExportParams& params) {
  json::Value out = json::Value::object();
  out["includeRecordings"] = params.includeRecordings;
  return out;
}

json::Value backup_params_json(const EmptyParams& /*params*/) { return json::Value::object(); }

json::Value backup_params_json(const TokenParams& params) {
  json::Value out = json::Value::object();
  out["token"] = params.token;
  return out;
}

// Both options are written even when false.
json::Value backup_params_json(const RestoreParams& params) {
  json::Value options = json::Value::object();
  options["settings"] = params.options.settings;
  options["dashboards"] = params.options.dashboards;
  json::Value out = json::Value::object();
  out["token"] = params.token;
  out["options"] = std::move(options);
  return out;
}

}  // namespace varnell_app::native::backup
