// infer_manufacturer: the maker of a car named in free text.
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "cars/car_catalog.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::cars {
namespace {

// Makers that other games name but the built-in list does not hold, and longer names
// that decide between makers sharing a prefix ("Mercedes-AMG" over "Mercedes").
constexpr std::array<std::string_view, 41> kExtraCandidates = {
    "Acura",
    "Alpina",
    "Arrows",
    "Bentley",
    "Brabham",
    "Cadillac",
    "Chevrolet Corvette",
    "Corvette",
    "Cupra",
    "Dallara",
    "Ginetta",
    "Glickenhaus",
    "Hyundai N",
    "Isotta Fraschini",
    "Kia",
    "Koenigsegg",
    "Ligier",
    "Lola",
    "Lotus",
    "Lynk & Co",
    "Mercedes-AMG",
    "Mercedes",
    "Morgan",
    "Norma",
    "Oreca",
    "Praga",
    "Rimac",
    "Riley",
    "Rover",
    "SEAT",
    "Sauber",
    "Toyota Gazoo",
    "Vanwall",
    "Williams",
    "Red Bull",
    "Aston Martin Aramco",
    "Haas",
    "Alpine A",
    "BMW M",
    "Ford Mustang",
    "Peugeot TotalEnergies",
};

// A matched candidate (ASCII case ignored) -> the maker returned for it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kBrands = {{
    {"BMW M", "BMW"},
    {"Alpine A", "Alpine"},
    {"Hyundai N", "Hyundai"},
    {"Toyota Gazoo", "Toyota"},
    {"Mercedes-AMG", "Mercedes-AMG"},
    {"Ford Mustang", "Ford"},
    {"Chevrolet Corvette", "Chevrolet"},
    {"Aston Martin Aramco", "Aston Martin"},
    {"Peugeot TotalEnergies", "Peugeot"},
}};

struct Candidate {
  std::string text;
  std::string lower;
};

// The built-in makers in the map's order (first appearance), then the extra names.
const std::vector<Candidate>& candidates() {
  static const std::vector<Candidate> kList = [] {
    std::vector<Candidate> out;
    std::set<std::string> seen;
    for (const auto& [code, car] : built_in_cars())
      if (seen.insert(car.maker).second) out.push_back({car.maker, util::to_lower(car.maker)});
    for (std::string_view name : kExtraCandidates)
      out.push_back({std::string(name), util::to_lower(name)});
    return out;
  }();
  return kList;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "2019 Ferrari 488 GT3" -> "Ferrari 488 GT3": four digits then the first space.
std::string_view strip_model_year(std::string_view name) {
  if (name.find(' ') != 4) return name;
  for (std::size_t i = 0; i < 4; ++i)
    if (!is_ascii_digit(name[i])) return name;
  return util::trim_white_space(name.substr(5));
}

bool matches(std::string_view lowered_name, std::string_view candidate) {
  if (lowered_name.substr(0, candidate.size()) != candidate) return false;
  if (lowered_name.size() == candidate.size()) return true;
  const char next = lowered_name[candidate.size()];
  return next == ' ' || next == '-' || next == '_';
}

}  // namespace

std::optional<std::string> infer_manufacturer(std::string_view car_name) {
  const std::string lowered = util::to_lower(strip_model_year(util::trim_white_space(car_name)));
  if (lowered.empty()) return std::nullopt;
  const Candidate* best = nullptr;
  for (const Candidate& c : candidates())
    if (matches(lowered, c.lower) && (!best || c.text.size() > best->text.size())) best = &c;
  if (!best) return std::nullopt;
  for (const auto& [candidate, maker] : kBrands)
    if (util::equal_ignoring_ascii_case(best->text, candidate)) return std::string(maker);
  return best->text;
}

}  // namespace varnell_core::cars
