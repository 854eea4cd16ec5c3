#include "track/world/world_circuits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "track/pack/pack_document.h"
#include "util/words.h"

namespace varnell_core::track::world {
namespace {

constexpr std::array<CircuitKey, 25> kCircuitKeys = {{
    {"Austin", "Circuit of the Americas"},
    {"BrandsHatch", "Brands Hatch"},
    {"Budapest", "Hungaroring"},
    {"Catalunya", "Circuit de Barcelona-Catalunya"},
    {"Hockenheim", "Hockenheimring"},
    {"IMS", "Indianapolis Motor Speedway"},
    {"Melbourne", "Albert Park"},
    {"MexicoCity", "Autódromo Hermanos Rodríguez"},
    {"Montreal", "Circuit Gilles-Villeneuve"},
    {"Monza", "Autodromo Nazionale Monza"},
    {"MoscowRaceway", "Moscow Raceway"},
    {"Norisring", "Norisring"},
    {"Nuerburgring", "Nürburgring GP"},
    {"Oschersleben", "Motorsport Arena Oschersleben"},
    {"Sakhir", "Bahrain International Circuit"},
    {"SaoPaulo", "Autódromo José Carlos Pace (Interlagos)"},
    {"Sepang", "Sepang International Circuit"},
    {"Shanghai", "Shanghai International Circuit"},
    {"Silverstone", "Silverstone"},
    {"Sochi", "Sochi Autodrom"},
    {"Spa", "Circuit de Spa-Francorchamps"},
    {"Spielberg", "Red Bull Ring"},
    {"Suzuka", "Suzuka Circuit"},
    {"YasMarina", "Yas Marina Circuit"},
    {"Zandvoort", "Circuit Zandvoort"},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// Whether the magnitude of a decimal text that from_chars found out of range is large
// (overflow) rather than tiny (underflow): the decimal exponent of its leading non-zero
// digit is above 0. `mantissa` holds digits and at most one point, not all zeros.
bool overflows(std::string_view mantissa, long long exponent) {
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  const auto first = mantissa.find_first_not_of("0.");
  const long long lead = first < point ? static_cast<long long>(point - first) - 1
                                       : -static_cast<long long>(first - point);
  return lead + exponent > 0;
}

// A floating-point field: optional sign, digits with an optional point (at least one digit)
// and an optional exponent; or inf, infinity, nan in any letter case. Out-of-range texts
// give an infinity or zero, as a correctly rounded parse would.
std::optional<double> parse_number(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(s, "inf") || equals_ignoring_case(s, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::string_view mantissa = s.substr(0, i);
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) {
      exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000LL);
      ++i;
    }
    if (i == start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range)
    value = overflows(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
  else if (ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return sign * value;
}

// v rounded to 0.1 m (halves away from zero) as a 32-bit float; none when that is beyond
// the float range, where narrowing would give an infinity.
std::optional<float> decimetre_f32(double v) {
  if (!(std::fabs(std::round(v * 10.0) / 10.0) <= std::numeric_limits<float>::max()))
    return std::nullopt;
  return pack::round_to_decimetre(v);
}

struct Row {
  std::array<double, 4> value;  // x, y, right, left as read
  std::array<float, 4> stored;  // the same rounded to 0.1 m
};

// The row of one line, or none for a line that is no row.
std::optional<Row> read_row(std::string_view line) {
  Row row{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t comma = std::min(line.find(',', start), line.size());
    if (const auto n = parse_number(util::trim_white_space(line.substr(start, comma - start)))) {
      if (++count > 4 || !std::isfinite(*n)) return std::nullopt;
      row.value[count - 1] = *n;
    }
    start = comma + 1;
  }
  if (count != 4) return std::nullopt;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto stored = decimetre_f32(row.value[k]);
    // A value that narrows to an infinity would be written as null and break the document.
    if (!stored) return std::nullopt;
    row.stored[k] = *stored;
  }
  return row;
}

}  // namespace

std::span<const CircuitKey> circuit_keys() { return kCircuitKeys; }

std::optional<std::string_view> circuit_display_name(std::string_view key) {
  for (const auto& entry : kCircuitKeys)
    if (entry.key == key) return entry.name;
  return std::nullopt;
}

std::optional<WorldTrack> parse_world_circuit(std::string_view key, std::string_view name,
                                              std::string_view text) {
  std::vector<Row> rows;
  std::size_t start = 0;
  while (start < text.size() && rows.size() < kMaxCircuitRows) {
    const std::size_t newline = std::min(text.find('\n', start), text.size());
    const std::string_view line = util::trim_white_space(text.substr(start, newline - start));
    start = newline + 1;
    if (line.empty() || line.front() == '#') continue;
    if (auto row = read_row(line)) rows.push_back(*row);
  }
  if (rows.size() < kMinCircuitRows) return std::nullopt;
  const auto width_ok = [](double w) { return w >= 0 && w <= kMaxCircuitWidthM; };
  for (const auto& row : rows)
    if (!width_ok(row.value[2]) || !width_ok(row.value[3])) return std::nullopt;

  WorldTrack track;
  track.id = "rcd:" + std::string(key);
  track.name = std::string(name);
  const auto& first = rows.front().value;
  const auto& last = rows.back().value;
  track.closed = std::hypot(last[0] - first[0], last[1] - first[1]) < kClosedCircuitGapM;
  track.center.reserve(rows.size());
  track.right.reserve(rows.size());
  track.left.reserve(rows.size());
  for (const auto& row : rows) {
    track.center.push_back({row.stored[0], row.stored[1]});
    track.right.push_back(row.stored[2]);
    track.left.push_back(row.stored[3]);
  }
  return track;
}

Result<WorldPack> build_world_pack(std::span<const std::pair<std::string, std::string>> files,
                                   std::string_view built) {
  WorldPack pack;
  pack.built = std::string(built);
  for (const auto& [key, text] : files) {
    const auto name = circuit_display_name(key);
    if (!name) continue;
    if (auto track = parse_world_circuit(key, *name, text))
      pack.tracks.push_back(std::move(*track));
  }
  if (pack.tracks.empty()) return fail("no circuit could be read");
  return pack;
}

}  // namespace varnell_core::track::world
