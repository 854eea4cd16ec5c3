/*
 * Converts a version's record between VersionInfo and JSON and makes the ids and labels that go
 * into it. Both readers end in read_info, which takes the values by position, so the object and
 * array forms share the same type checks.
 */
#include "documents/version_info.h"

#include <array>
#include <string_view>

#include "json/json.h"
#include "util/unicode.h"

namespace varnell_core::documents {

namespace {
constexpr std::size_t kMinIdDigits = 13;
// The largest 64-bit number has 20 digits, so whatever version_id_of returns passes
// is_valid_version_id.
constexpr std::size_t kMaxIdDigits = 20;

// The order is fixed: read_info uses these positions as its indexes, and the array form has
// nothing else to tell its values apart.
constexpr std::array<std::string_view, 4> kVersionFields = {"id", "at", "label", "bytes"};

// The four values in field order, `value(i)` giving the i-th: the first missing or mistyped
// one throws the kit's ReadError.
template <class Value>
VersionInfo read_info(Value&& value) {
  VersionInfo out;
  out.id = json::as_string(value(0));
  out.at = json::as_u64(value(1));
  out.label = json::as_string(value(2));
  out.bytes = json::as_u64(value(3));
  return out;
}

VersionInfo read_info_object(const json::Node& node, std::string_view expected) {
  const json::Fields fields(node, kVersionFields, expected);
  return read_info(
      [&](std::size_t i) -> const json::Node& { return fields.required(kVersionFields[i]); });
}
}  // namespace

bool is_valid_version_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdDigits) return false;
  // Digits alone leave no room for a separator or dot in a path. Padding is not required, so "7"
  // passes.
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string version_id_of(std::uint64_t ms) {
  std::string digits = std::to_string(ms);
  // With equal lengths, ids sort as text in the order of their times.
  if (digits.size() < kMinIdDigits) digits.insert(0, kMinIdDigits - digits.size(), '0');
  return digits;
}

std::string clean_version_label(std::string_view label) {
  return util::drop_controls_and_cut(label, kMaxVersionLabelChars);
}

std::string write_version_meta(const VersionInfo& info) {
  json::Writer w;
  w.begin_object();
  w.key("id").string(info.id);
  w.key("at").uinteger(info.at);
  w.key("label").string(info.label);
  w.key("bytes").uinteger(info.bytes);
  w.end_object();
  return w.take();
}

std::optional<VersionInfo> read_version_meta(std::string_view text) {
  // The size is tested before any parsing.
  if (text.size() > kMaxVersionMetaBytes) return std::nullopt;
  auto info =
      json::read_text(text, [](const json::Node& node) { return read_info_object(node, "a map"); });
  if (!info) return std::nullopt;
  return std::move(info).value();
}

Result<VersionInfo, json::Error> version_info_from_json(std::string_view text) {
  return json::read_text(text, [](const json::Node& node) {
    if (node.is_array()) {
      const auto& items = json::as_tuple(node, kVersionFields.size(), "struct VersionInfo");
      return read_info([&](std::size_t i) -> const json::Node& { return items[i]; });
    }
    return read_info_object(node, "struct VersionInfo");
  });
}

json::Value version_info_value(const VersionInfo& info) {
  // Going through the written text keeps the field list in one place, write_version_meta.
  return json::parse_written(write_version_meta(info));
}

}  // namespace varnell_core::documents
