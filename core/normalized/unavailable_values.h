#pragma once

// The values Gran Turismo 7 does not send: listed by the editor's search and the channel
// inspector so that a user looking for them learns why they are missing. Never channels of
// the frame and never widgets. Read-only static data.

#include <cstddef>
#include <span>
#include <string_view>

namespace varnell_core::normalized {

// One entry. Field names follow the registry copy's JSON form; the provenance is always
// "UNAVAILABLE".
struct UnavailableValue {
  std::string_view id;  // "gt7." + a dotted name, unique
  std::string_view label;
  std::string_view labelPt;
  std::string_view category;                   // a display group of the catalogue
  std::span<const std::string_view> keywords;  // search words, lower case, both languages
  std::string_view reason;
  std::string_view reasonPt;
};

inline constexpr std::size_t kUnavailableCount = 18;

// The 18 entries in display order.
std::span<const UnavailableValue, kUnavailableCount> gt7_unavailable_values();

}  // namespace varnell_core::normalized
