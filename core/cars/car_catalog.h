#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

// The Gran Turismo 7 car catalogue: car code -> display name and maker. A built-in table,
// overlaid by the user's "cars.override.json" so that cars the game added after the build
// can be named. Readers may run on any thread at the same time.
namespace varnell_core::cars {

struct CarInfo {
  std::string name;   // as the game spells it, model year suffixed ("180SX Type X '96")
  std::string maker;  // "Nissan"
  bool operator==(const CarInfo&) const = default;
};

using CarMap = std::map<std::int32_t, CarInfo>;

// A decimal signed 32-bit car code: an optional '+' or '-', then digits only, in range.
std::optional<std::int32_t> parse_car_code(std::string_view key);

// A JSON object of code -> CarInfo (both fields required texts, other fields ignored).
// Keys that are not codes are skipped; with `trim_keys` white space around a key is
// dropped first. A later duplicate code replaces an earlier one.
Result<CarMap, json::Error> parse_car_table(std::string_view text, bool trim_keys);

// The built-in map, decoded from the embedded table on first use (any thread).
const CarMap& built_in_cars();

// The built-in map plus an override map that is published at most once and never
// replaced. The process has one (the functions below); tests make their own.
class CarCatalog {
 public:
  explicit CarCatalog(const CarMap& built_in);
  CarCatalog(const CarCatalog&) = delete;
  CarCatalog& operator=(const CarCatalog&) = delete;

  // Reads "cars.override.json" in `data_dir`. Missing or unreadable: silent. Invalid (one
  // bad entry is enough): a warning, no overrides. Valid: published with an info line,
  // unless an earlier call already published one.
  void load(const std::filesystem::path& data_dir);
  // `load` until an override map is published, then nothing: no file is read and no lock
  // taken, so a caller on every request pays one atomic read once the map is there, and
  // still sees an override file added after the start while none is.
  void load_until_published(const std::filesystem::path& data_dir);

  // The override entry if there is one, else the built-in entry.
  std::optional<CarInfo> lookup(std::int32_t code) const;
  // Distinct codes, built-in and override together.
  std::size_t count() const;
  // gt7_car_name's rule on this catalogue.
  std::string car_name(std::int32_t code) const;

 private:
  struct Overrides {
    CarMap cars;
    std::size_t count;  // distinct codes of both maps
  };
  const CarMap& built_in_;
  std::mutex publish_;  // serialises load; readers never take it
  std::unique_ptr<const Overrides> owned_;
  std::atomic<const Overrides*> overrides_{nullptr};  // set once, immutable once visible
};

// The process-wide catalogue. The engine thread calls load_car_catalog once at start.
void load_car_catalog(const std::filesystem::path& data_dir);
// CarCatalog::load_until_published on it, for a caller that runs on every request.
void load_car_catalog_until_published(const std::filesystem::path& data_dir);
std::optional<CarInfo> lookup_car(std::int32_t code);
std::size_t car_count();

// The display name of a car code: the catalogue's name, else "Unknown Car — ID <code>"
// for a code above 0, else the empty text.
std::string gt7_car_name(std::int32_t code);

// The maker of a car named in free text by a game that reports none ("2019 Ferrari 488
// GT3" -> "Ferrari"): the longest known maker the name starts with, followed by a
// separator; none when nothing matches.
std::optional<std::string> infer_manufacturer(std::string_view car_name);

}  // namespace varnell_core::cars
