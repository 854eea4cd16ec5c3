#pragma once

// The channel catalogue: the constant definitions of the 258 telemetry channels, in
// catalogue order (the order of channel_ids.h). Read-only static data: any thread may
// read it without locking.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "normalized/channel_ids.h"

namespace varnell_core::normalized {

// Where a value comes from. Stored as one byte; the JSON texts are "DIRECT", "DERIVED",
// "SYSTEM", "UNAVAILABLE" (the last is defined for the JSON form, no entry uses it).
enum class ChannelProvenance : std::uint8_t {
  Direct = 0,
  Derived = 1,
  System = 2,
  Unavailable = 3
};

// How a value is read: bool 0/1, enum an index into enumLabels, time in ms, text never
// in the frame (its text travels outside `v`, which stays NaN).
enum class ChannelKind : std::uint8_t { Number = 0, Bool = 1, Enum = 2, Time = 3, Text = 4 };

// How well the meaning of a game field is established.
enum class ChannelVerification : std::uint8_t { Verified = 0, SingleSource = 1 };

// GT7 packet layout indices ("packet.A", "packet.B", "packet.TILDE", "packet.C"), the
// numbering of the GT7 packet type.
inline constexpr std::uint8_t kLayoutA = 0;
inline constexpr std::uint8_t kLayoutB = 1;
inline constexpr std::uint8_t kLayoutTilde = 2;
inline constexpr std::uint8_t kLayoutC = 3;

// One catalogue entry. Field names follow the catalogue's JSON form.
struct ChannelDef {
  std::string_view id;        // dotted id, unique and stable
  std::string_view label;     // English
  std::string_view labelPt;   // Brazilian Portuguese (wheels DE, DD, TE, TD)
  std::string_view category;  // display group
  std::string_view unit;      // unit symbol, possibly empty
  std::optional<double> min;  // display range, mostly absent
  std::optional<double> max;
  ChannelProvenance provenance;
  std::uint8_t requires_;  // GT7 layout carrying the channel (`requires` is a C++ keyword)
  ChannelKind kind;
  ChannelVerification verification;
  bool smoothable;  // displays may smooth the value
  std::string_view description;
  std::optional<std::string_view> formula;       // documentation only, never parsed
  std::span<const std::string_view> enumLabels;  // value order; empty unless kind is Enum
};

// The 258 entries in catalogue order.
std::span<const ChannelDef, kChannelCount> channel_catalogue();

// The entry at a position (0..257; asserted).
const ChannelDef& channel_def(std::size_t position);

// The entry of an id (exact, case-sensitive), or nullptr.
const ChannelDef* find_channel_def(std::string_view id);

// Whether the game reports the channel itself (the other games' frame pipeline copies
// exactly these positions before computing derived channels).
bool is_direct(std::size_t position);

// The texts of the JSON form.
std::string_view provenance_text(ChannelProvenance provenance);
std::string_view requires_text(std::uint8_t layout);
std::string_view kind_text(ChannelKind kind);
std::string_view verification_text(ChannelVerification verification);

}  // namespace varnell_core::normalized
