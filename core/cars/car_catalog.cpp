/*
 * Answers a car code with name and maker from two layers: a fixed built-in map and an optional map
 * read from the user's override file. Both texts go through one parser, which reads the JSON into
 * a list of entries and then keys them by code. A parsed override map is handed to readers through
 * an atomic pointer, so lookups take no lock. The free functions at the end forward to a single
 * catalogue that is built on first use.
 */
#include "cars/car_catalog.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "cars/car_table.h"
#include "codec/utf8.h"
#include "json/json.h"
#include "log/log.h"
#include "util/decimal.h"
#include "util/words.h"

namespace varnell_core::cars {
namespace {

constexpr std::string_view kTarget = "varnell_core::cars";
constexpr std::string_view kOverrideFile = "cars.override.json";

CarInfo read_car_info(const json::Node& node) {
  static constexpr std::string_view kFields[] = {"name", "maker"};
  const json::Fields fields(node, kFields, "struct CarInfo");
  return CarInfo{fields.require("name", json::as_string), fields.require("maker", json::as_string)};
}

using Entries = std::vector<std::pair<std::string, CarInfo>>;

// Keys stay raw text in file order, so the caller can choose to trim them and let a later entry
// win.
Entries read_entries(const json::Node& node) {
  if (!node.is_object()) json::fail_type(node, "a map");
  Entries entries;
  entries.reserve(node.members.size());
  for (const auto& member : node.members)
    entries.emplace_back(member.key, read_car_info(member.value));
  return entries;
}

// The whole file, or none when it cannot be read as UTF-8 text.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  // With the error code, a failed status query yields false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that is not UTF-8 counts as unreadable, so load passes over it without a warning.
  if (in.bad() || !codec::is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::int32_t> parse_car_code(std::string_view key) {
  return util::parse_decimal_i32(key);
}

Result<CarMap, json::Error> parse_car_table(std::string_view text, bool trim_keys) {
  // All entries are read before a key is looked at, so a malformed entry fails the table even
  // under a key that is no car code.
  VARNELL_ASSIGN_OR_RETURN(auto entries, json::read_text(text, read_entries));
  CarMap cars;
  for (auto& [key, info] : entries) {
    const auto code = parse_car_code(trim_keys ? util::trim_white_space(key) : key);
    // Different keys can give one code: "5" and "+5" both parse to 5, and the later one stays.
    if (code) cars.insert_or_assign(*code, std::move(info));
  }
  return cars;
}

const CarMap& built_in_cars() {
  static const CarMap kCars = [] {
    auto parsed = parse_car_table(embedded_car_table(), false);
    // If the embedded table does not parse, the built-in map is empty and lookups rest on the
    // overrides alone.
    return parsed ? std::move(parsed).value() : CarMap{};
  }();
  return kCars;
}

// Keeps a reference, not a copy: the map must outlive the catalogue and stay unchanged.
CarCatalog::CarCatalog(const CarMap& built_in) : built_in_(built_in) {}

void CarCatalog::load(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / kOverrideFile;
  const auto text = read_text_file(path);
  if (!text) return;
  auto parsed = parse_car_table(*text, true);
  if (!parsed) {
    log::warn(kTarget, "ignoring invalid " + path.string() + ": " +
                           json::json_error_text(std::move(parsed).error()));
    return;
  }
  // Reading and parsing happen before the lock, so two threads may both get this far; the first to
  // enter publishes.
  const std::lock_guard lock(publish_);
  // Readers use the published map without a lock, so replacing it here would free it under them.
  if (owned_) return;
  CarMap cars = std::move(parsed).value();
  // Counts a code in both maps once: with 500 built-in codes and 3 overrides, 2 of them already
  // built in, the result is 501.
  std::size_t count = built_in_.size();
  for (const auto& [code, info] : cars)
    if (!built_in_.contains(code)) ++count;
  // Taken before the map is moved away, for the log line below.
  const std::size_t entries = cars.size();
  owned_ = std::make_unique<const Overrides>(Overrides{std::move(cars), count});
  // Pairs with the readers' acquire loads: whoever sees the pointer also sees the finished map and
  // count.
  overrides_.store(owned_.get(), std::memory_order_release);
  log::info(kTarget, "car database override loaded: " + std::to_string(entries) + " entries from " +
                         path.string());
}

void CarCatalog::load_until_published(const std::filesystem::path& data_dir) {
  if (overrides_.load(std::memory_order_acquire) == nullptr) load(data_dir);
}

std::optional<CarInfo> CarCatalog::lookup(std::int32_t code) const {
  if (const Overrides* overrides = overrides_.load(std::memory_order_acquire)) {
    // An override replaces the whole entry; name and maker are not merged with the built-in ones.
    if (const auto it = overrides->cars.find(code); it != overrides->cars.end()) return it->second;
  }
  if (const auto it = built_in_.find(code); it != built_in_.end()) return it->second;
  return std::nullopt;
}

std::size_t CarCatalog::count() const {
  const Overrides* overrides = overrides_.load(std::memory_order_acquire);
  return overrides ? overrides->count : built_in_.size();
}

std::string CarCatalog::car_name(std::int32_t code) const {
  // The entry is this call's own copy, so its name can be moved out.
  if (auto car = lookup(code)) return std::move(car->name);
  if (code > 0) return "Unknown Car \u2014 ID " + std::to_string(code);
  return {};
}

namespace {
// Constructing the catalogue first completes the built-in map, which is therefore also destroyed
// after it.
CarCatalog& process_catalog() {
  static CarCatalog catalog(built_in_cars());
  return catalog;
}
}  // namespace

void load_car_catalog(const std::filesystem::path& data_dir) { process_catalog().load(data_dir); }
void load_car_catalog_until_published(const std::filesystem::path& data_dir) {
  process_catalog().load_until_published(data_dir);
}
std::optional<CarInfo> lookup_car(std::int32_t code) { return process_catalog().lookup(code); }
std::size_t car_count() { return process_catalog().count(); }
std::string gt7_car_name(std::int32_t code) { return process_catalog().car_name(code); }

}  // namespace varnell_core::cars
