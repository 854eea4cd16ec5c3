#include "documents/version_info.h"

#include <string_view>

#include "json/json.h"
#include "util/unicode.h"

namespace varnell_core::documents {

namespace {
constexpr std::size_t kMinIdDigits = 13;
constexpr std::size_t kMaxIdDigits = 20;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
}  // namespace

bool is_valid_version_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdDigits) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string version_id_of(std::uint64_t ms) {
  std::string digits = std::to_string(ms);
  if (digits.size() < kMinIdDigits) digits.insert(0, kMinIdDigits - digits.size(), '0');
  return digits;
}

std::string clean_version_label(std::string_view label) {
  std::string out;
  std::size_t kept = 0;
  for (char32_t c : util::decode_utf8(label)) {
    if (kept == kMaxVersionLabelChars) break;
    if (is_control(c)) continue;
    util::append_utf8(out, c);
    ++kept;
  }
  return out;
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
  if (text.size() > kMaxVersionMetaBytes) return std::nullopt;
  static constexpr std::string_view kKnown[] = {"id", "at", "label", "bytes"};
  auto info = json::read_text(text, [](const json::Node& node) {
    const json::Fields fields(node, kKnown);
    VersionInfo out;
    out.id = fields.require("id", json::as_string);
    out.at = fields.require("at", json::as_u64);
    out.label = fields.require("label", json::as_string);
    out.bytes = fields.require("bytes", json::as_u64);
    return out;
  });
  if (!info) return std::nullopt;
  return std::move(info).value();
}

json::Value version_info_value(const VersionInfo& info) {
  json::Value out = json::Value::object();
  out["at"] = info.at;
  out["bytes"] = info.bytes;
  out["id"] = info.id;
  out["label"] = info.label;
  return out;
}

}  // namespace varnell_core::documents
