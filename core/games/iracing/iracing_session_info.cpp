/*
 * Turns the session-info text into track, driver, session and fuel data without a general YAML
 * parser. `copy_session_info_text` first makes the raw bytes valid UTF-8, then
 * `parse_iracing_session_info` walks the text line by line in separate passes. Every pass
 * recognises keys through `yaml_line_value` and tracks just enough context to know which entry a
 * line belongs to. The player's car name comes last, because its pass needs the index found by the
 * first.
 */
#include "games/iracing/iracing_session_info.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "codec/utf8.h"
#include "util/decimal.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::games::iracing {
namespace {

// Inclusive, matching car slots 0 to 63; drivers with a higher index are dropped.
constexpr std::uint64_t kMaxCarIdx = 63;

// `text` without leading Unicode white space.
std::string_view trim_leading(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = util::white_space_length(text, at);
    if (n == 0) break;
    at += n;
  }
  return text.substr(at);
}

// The lines of `text` split at "\n", one trailing "\r" removed; a last line without "\n"
// counts, an empty text has none.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  // The callback returns false to stop early. "a\n\nb" yields "a", "" and "b", while "a\n" yields
  // just "a".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!fn(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Kilometres to whole metres: "3.70 km" parses as 3.7 and gives 3700. A product too large for a
// double yields none.
std::optional<double> rounded_metres(std::string_view km) {
  const auto n = parse_leading_number(km);
  if (!n) return std::nullopt;
  const double m = std::round(*n * 1000);
  if (!std::isfinite(m)) return std::nullopt;
  return m;
}

// Pass 1: the keys at any level, each line setting its field anew.
void read_scalars(std::string_view line, IracingSessionInfo& info, std::optional<double>& tank,
                  std::optional<double>& fraction) {
  // A line matches at most one key, and a repeated key overwrites the earlier value, even with
  // none when the new number does not parse.
  if (auto v = yaml_line_value(line, "TrackDisplayName")) {
    info.track_display_name = std::string(*v);
  } else if (auto v = yaml_line_value(line, "TrackConfigName")) {
    info.track_config_name = std::string(*v);
  } else if (auto v = yaml_line_value(line, "TrackLength")) {
    info.track_length_m = rounded_metres(*v);
  } else if (auto v = yaml_line_value(line, "DriverCarIdx")) {
    info.driver_car_idx = util::parse_decimal_i32(*v);
  } else if (auto v = yaml_line_value(line, "DriverCarFuelMaxLtr")) {
    tank = parse_leading_number(*v);
  } else if (auto v = yaml_line_value(line, "DriverCarMaxFuelPct")) {
    fraction = parse_leading_number(*v);
  } else if (auto v = yaml_line_value(line, "DriverCarRedLine")) {
    info.red_line_rpm = parse_leading_number(*v);
    // Zero and negative red lines count as absent.
    if (info.red_line_rpm && !(*info.red_line_rpm > 0)) info.red_line_rpm.reset();
  }
}

// A key of a driver entry applied to that entry.
void read_driver_key(std::string_view line, IracingDriver& d) {
  if (auto v = yaml_line_value(line, "UserName")) {
    d.user_name = std::string(*v);
  } else if (auto v = yaml_line_value(line, "CarNumber")) {
    d.car_number = std::string(*v);
  } else if (auto v = yaml_line_value(line, "CarScreenNameShort")) {
    d.car_name = std::string(*v);
  } else if (auto v = yaml_line_value(line, "CarScreenName")) {
    // The full name only fills a gap, whereas the short name above always overwrites, so the short
    // one wins in either order.
    if (d.car_name.empty()) d.car_name = std::string(*v);
  } else if (auto v = yaml_line_value(line, "CarClassShortName")) {
    d.class_short_name = std::string(*v);
  } else if (auto v = yaml_line_value(line, "CarIsPaceCar"); v && *v == "1") {
    // The entry is only marked here, because its remaining lines still have to be applied to it;
    // `read_drivers` removes it at the end.
    d.excluded = true;
  } else if (auto s = yaml_line_value(line, "IsSpectator"); s && *s == "1") {
    d.excluded = true;
  }
}

// Pass 2: the entries of the "Drivers:" list.
std::vector<IracingDriver> read_drivers(std::string_view text) {
  std::vector<IracingDriver> drivers;
  bool in_list = false;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view body = trim_leading(line);
    if (body.starts_with("Drivers:")) {
      in_list = true;
      return true;
    }
    if (!in_list) return true;
    // Content at column 0, an empty line or a lone space closes the list; a later "Drivers:" line
    // would open it again and append.
    if (line.empty() || line.front() != ' ' || line == " ") {
      in_list = false;
      return true;
    }
    // An indent of one space or less continues the list only for a dash: " - CarIdx: 3" stays
    // inside, " Other:" ends it.
    if (line.size() - body.size() <= 1 && !body.starts_with("-")) {
      in_list = false;
      return true;
    }
    if (body.starts_with("- CarIdx:")) {
      if (const auto idx = yaml_line_value(line, "CarIdx")) {
        if (const auto n = util::parse_decimal_u64(*idx)) {
          drivers.emplace_back();
          drivers.back().car_idx = *n;
        }
      }
      return true;
    }
    // Keys ahead of the first entry have no driver to go to and are ignored.
    if (!drivers.empty()) read_driver_key(line, drivers.back());
    return true;
  });
  // Filtering waits until the whole text is read, since the exclusion flags follow the index line
  // within an entry.
  std::erase_if(drivers,
                [](const IracingDriver& d) { return d.excluded || d.car_idx > kMaxCarIdx; });
  return drivers;
}

// Pass 3: every "SessionNum" with the "SessionType" that follows it.
std::vector<IracingSession> read_sessions(std::string_view text) {
  std::vector<IracingSession> sessions;
  bool has_pending = false;  // an optional here trips GCC 12's maybe-uninitialized at -O2
  std::int32_t pending = 0;
  for_each_line(text, [&](std::string_view line) {
    if (const auto num = yaml_line_value(line, "SessionNum")) {
      const auto n = util::parse_decimal_i32(*num);
      // An unreadable number cancels the pending one, so the next type is not attached to an older
      // session.
      has_pending = n.has_value();
      pending = n.value_or(0);
    } else if (const auto type = yaml_line_value(line, "SessionType"); type && has_pending) {
      sessions.push_back(IracingSession{pending, std::string(*type)});
      // Each number is used once: a second type line without a new number adds nothing, and a
      // number without a type is replaced by the next.
      has_pending = false;
    }
    return true;
  });
  return sessions;
}

// Pass 4: the screen name after the first "CarIdx" line holding the player's index.
std::string read_player_car_name(std::string_view text, std::int32_t player) {
  std::string name;
  bool matched = false;
  for_each_line(text, [&](std::string_view line) {
    if (const auto idx = yaml_line_value(line, "CarIdx")) {
      // Re-evaluated at each index line, so a player entry without a screen name does not pick up
      // the next driver's. An unreadable index matches nobody.
      matched = util::parse_decimal_i32(*idx) == player;
    } else if (matched) {
      if (const auto v = yaml_line_value(line, "CarScreenName")) {
        name = std::string(*v);
        return false;
      }
    }
    return true;
  });
  return name;
}

}  // namespace

std::string copy_session_info_text(std::span<const std::uint8_t> area) {
  // The text ends at the first zero byte, or fills the whole area when there is none.
  const auto end = std::find(area.begin(), area.end(), std::uint8_t{0});
  const std::string_view bytes(reinterpret_cast<const char*>(area.data()),
                               static_cast<std::size_t>(end - area.begin()));
  if (codec::is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  // One invalid sequence makes the whole text be read as one character per byte: 0xE9 becomes the
  // two bytes of U+00E9. The unsigned cast keeps bytes above 127 from turning negative, and two
  // bytes per character is the most this needs, hence the reserve.
  for (const char c : bytes) util::append_utf8(text, static_cast<unsigned char>(c));
  return text;
}

// The result is a view into `line`, and an empty value is still a match. For `- CarNumber: "07"`
// and key CarNumber it gives 07.
std::optional<std::string_view> yaml_line_value(std::string_view line, std::string_view key) {
  std::string_view rest = trim_leading(line);
  while (rest.starts_with("- ")) rest.remove_prefix(2);
  // The colon must directly follow the key, so CarScreenName does not match a CarScreenNameShort
  // line. The size test guards the index.
  if (!rest.starts_with(key) || rest.size() <= key.size() || rest[key.size()] != ':')
    return std::nullopt;
  std::string_view value = util::trim_white_space(rest.substr(key.size() + 1));
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  return value;
}

// Only digits, '-' and '.' form the prefix, so "5.89 km" gives 5.89 and "+5" gives none.
std::optional<double> parse_leading_number(std::string_view text) {
  const auto end = std::find_if(text.begin(), text.end(), [](char c) {
    return !((c >= '0' && c <= '9') || c == '-' || c == '.');
  });
  const std::string_view prefix = text.substr(0, static_cast<std::size_t>(end - text.begin()));
  if (prefix.empty()) return std::nullopt;
  double value = 0;
  const auto [stop, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value,
                                          std::chars_format::fixed);
  // The whole prefix must be consumed: "1.2.3" stops after 1.2 and is refused instead of being cut
  // short.
  if (ec != std::errc() || stop != prefix.data() + prefix.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

IracingSessionInfo parse_iracing_session_info(std::string_view text) {
  IracingSessionInfo info;
  std::optional<double> tank;
  std::optional<double> fraction;
  for_each_line(text, [&](std::string_view line) {
    read_scalars(line, info, tank, fraction);
    return true;
  });
  info.drivers = read_drivers(text);
  info.sessions = read_sessions(text);
  // The tank is scaled only by a fraction above 0 and up to 1: 100 l at 0.5 gives 50 l. Otherwise
  // the unscaled tank is used, which may itself be absent.
  if (tank && fraction && *fraction > 0 && *fraction <= 1)
    info.fuel_capacity_l = *tank * *fraction;
  else
    info.fuel_capacity_l = tank;
  // Searches the text rather than `info.drivers`, so it also finds a player whose entry was
  // filtered out, and it takes the full screen name, not the short one.
  if (info.driver_car_idx) info.player_car_name = read_player_car_name(text, *info.driver_car_idx);
  return info;
}

}  // namespace varnell_core::games::iracing
