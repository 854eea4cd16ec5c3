#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

// The record beside each dashboard version: its ".meta" file and its answer form. Pure.
namespace varnell_core::documents {

struct VersionInfo {
  std::string id;           // the save time in Unix ms, decimal, zero-padded to 13 digits at least
  std::uint64_t at = 0;     // the save time, Unix ms
  std::string label;        // cleaned: no control characters, at most 80 characters
  std::uint64_t bytes = 0;  // the document's length in bytes
  bool operator==(const VersionInfo&) const = default;
};

// A ".meta" larger than this counts as unreadable (the store writes a few hundred bytes).
inline constexpr std::size_t kMaxVersionMetaBytes = 4'096;
inline constexpr std::size_t kMaxVersionLabelChars = 80;

// 1 to 20 ASCII digits: the only ids that name a version, checked before any path is built.
bool is_valid_version_id(std::string_view id);
// `ms` in decimal, padded with leading zeros to 13 digits ("0999999999999").
std::string version_id_of(std::uint64_t ms);
// The label without control characters (U+0000-U+001F, U+007F-U+009F), cut after 80 kept
// characters; nothing trimmed.
std::string clean_version_label(std::string_view label);

// The ".meta" text: compact JSON, keys id, at, label, bytes in that order.
std::string write_version_meta(const VersionInfo& info);
// The record of a ".meta" text: an object with the four fields (other members ignored);
// none when a field is missing, of a wrong type, a negative or fractional number, the text
// is no JSON or longer than kMaxVersionMetaBytes. The id is not checked here.
std::optional<VersionInfo> read_version_meta(std::string_view text);

// The record as a backup's content check reads a ".meta" entry: the object above (other
// members ignored, one given twice refused) or the array of the four values in this order;
// only white space after it; no size limit here. The JSON reader's fault with its position
// ("missing field `label` at line 1 column 30").
Result<VersionInfo, json::Error> version_info_from_json(std::string_view text);

// The answer form: {"at","bytes","id","label"}.
json::Value version_info_value(const VersionInfo& info);

}  // namespace varnell_core::documents
