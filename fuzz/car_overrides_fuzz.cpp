// Any bytes as "cars.override.json": the car table reader as the catalogue loads the file
// (keys trimmed) and as the built-in table is read (keys as they are).
#include <cstdint>
#include <string>
#include <string_view>

#include "cars/car_catalog.h"
#include "json/json.h"

namespace cars = varnell_core::cars;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool trim_keys : {true, false}) {
    auto table = cars::parse_car_table(text, trim_keys);
    if (!table) {
      (void)json::json_error_text(table.error());
      continue;
    }
    for (const auto& [code, info] : *table) {
      if (cars::parse_car_code(std::to_string(code)) != code) __builtin_trap();
      (void)info;
    }
  }
  return 0;
}
