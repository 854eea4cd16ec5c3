#pragma once

// iRacing's session-info text: a YAML document the game rewrites when the session, the
// field or the track changes. Only the keys the program needs are read, line by line (no
// YAML parser): the track, the player's car and tank, the drivers and the sessions. The
// text is outside input; the parser never fails, it leaves what it cannot read absent.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::games::iracing {

struct IracingDriver {
  std::uint64_t car_idx = 0;  // 0 to 63 once the list is filtered
  std::string user_name;
  std::string car_number;  // as the game writes it, quotes removed
  std::string car_name;    // the short screen name, else the screen name
  std::string class_short_name;
  bool excluded = false;  // pace car or spectator

  bool operator==(const IracingDriver&) const = default;
};

struct IracingSession {
  std::int32_t session_num = 0;
  std::string session_type;  // such as "Race"

  bool operator==(const IracingSession&) const = default;
};

struct IracingSessionInfo {
  std::optional<double> track_length_m;   // whole metres
  std::optional<double> fuel_capacity_l;  // the tank, scaled by the allowed fraction
  std::optional<double> red_line_rpm;     // only when above 0
  std::string track_display_name;
  std::string track_config_name;
  std::string player_car_name;         // the screen name of the entry with the player's car index
  std::vector<IracingDriver> drivers;  // pace car, spectators and indexes above 63 removed
  std::vector<IracingSession> sessions;
  std::optional<std::int32_t> driver_car_idx;

  bool operator==(const IracingSessionInfo&) const = default;
};

// The text of a session-info area: the bytes up to the first NUL (all of them without one),
// as UTF-8 when they are valid UTF-8, else as ISO 8859-1.
std::string copy_session_info_text(std::span<const std::uint8_t> area);

IracingSessionInfo parse_iracing_session_info(std::string_view text);

// The value of `key` on one line: leading white space and "- " pairs removed, the key
// matched byte for byte and followed by ":", the rest trimmed of white space and of every
// leading and trailing '"'. None when the line holds another key. A view into `line`.
std::optional<std::string_view> yaml_line_value(std::string_view line, std::string_view key);

// The longest prefix of ASCII digits, '-' and '.' as a decimal number ("4.02 km" gives
// 4.02); none when the prefix is not one number or is out of range.
std::optional<double> parse_leading_number(std::string_view text);

}  // namespace varnell_core::games::iracing
