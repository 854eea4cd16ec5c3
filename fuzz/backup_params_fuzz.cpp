// Any JSON value through the four readers of the backup requests' params: a refusal must
// have one of the readers' forms, and a record that reads is written back and reads equal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/native/backup/backup_params.h"
#include "json/json.h"

namespace backup = varnell_app::native::backup;
namespace json = varnell_core::json;

namespace {

// The views may point into strings built inside the caller's braced list: those temporaries live
// until the caller's full return expression ends, so the list must not be kept beyond the call.
bool ends_with_one_of(std::string_view text, std::initializer_list<std::string_view> ends) {
  for (std::string_view end : ends)
    if (text.ends_with(end)) return true;
  return false;
}

// At least one digit is needed and `rest` must match everything after the digits, so trailing text
// fails the match.
bool digits_then(std::string_view text, std::string_view rest) {
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > 0 && text.substr(i) == rest;
}

// The reading errors of the record named `record` (with `count` fields) whose keys are
// described by `expected_keys` ("expected `token` or `options`", "there are no fields").
bool known_form(std::string_view error, std::string_view record, std::size_t count,
                std::string_view expected_keys, std::initializer_list<std::string_view> missing) {
  if (error.starts_with("invalid type: "))
    return ends_with_one_of(
        error, {", expected struct " + std::string(record), ", expected struct Options",
                ", expected a boolean", ", expected a string"});
  // The field's name comes from the input, so only the text from its closing backtick on is
  // compared; the `settings` or `dashboards` ending is accepted for all four records.
  if (error.starts_with("unknown field `"))
    return ends_with_one_of(
        error, {"`, " + std::string(expected_keys), "`, expected `settings` or `dashboards`"});
  for (std::string_view field : missing)
    if (error == "missing field `" + std::string(field) + "`") return true;
  constexpr std::string_view kLength = "invalid length ";
  if (!error.starts_with(kLength)) return false;
  const std::string_view rest = error.substr(kLength.size());
  // With `RestoreParams` and a count of 2, "invalid length 1, expected struct RestoreParams with 2
  // elements" passes; a count of 1 takes the singular "element".
  const std::string shorter = ", expected struct " + std::string(record) + " with " +
                              std::to_string(count) + (count == 1 ? " element" : " elements");
  return digits_then(rest, ", expected fewer elements in array") ||
         (count > 0 && digits_then(rest, shorter));
}

// `Record` appears in no parameter, so it can't be deduced and callers name both template
// arguments.
template <class Read, class Record>
void check(const json::Value& value, Read read, std::string_view record, std::size_t count,
           std::string_view expected_keys, std::initializer_list<std::string_view> missing) {
  const varnell_core::Result<Record> got = read(value);
  if (!got) {
    if (!known_form(got.error(), record, count, expected_keys, missing)) std::abort();
    return;
  }
  // The written form goes back through the same reader, and the records are compared rather than
  // the JSON, so the input's own layout doesn't matter.
  const auto again = read(backup::backup_params_json(*got));
  if (!again || !(*again == *got)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  // The same value goes to every reader, whatever the earlier ones made of it.
  check<decltype(&backup::read_export_params), backup::ExportParams>(
      *value, backup::read_export_params, "ExportParams", 1, "expected `includeRecordings`",
      {"includeRecordings"});
  // A count of 0 and an empty list rule out the "too short" and "missing field" forms here.
  check<decltype(&backup::read_empty_params), backup::EmptyParams>(
      *value, backup::read_empty_params, "EmptyParams", 0, "there are no fields", {});
  check<decltype(&backup::read_backup_params), backup::RestoreParams>(
      *value, backup::read_backup_params, "RestoreParams", 2, "expected `token` or `options`",
      {"token", "options"});
  check<decltype(&backup::read_token_params), backup::TokenParams>(
      *value, backup::read_token_params, "TokenParams", 1, "expected `token`", {"token"});
  return 0;
}
