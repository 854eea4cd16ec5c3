#pragma once

#include <string_view>

namespace varnell_core::cars {

// The built-in Gran Turismo 7 car table as compiled into the program: a compact JSON
// object from decimal car codes to {"name", "maker"}, ascending codes. Its bytes are those
// of data/cars/gt7-cars.json (both written by scripts/gen_cars.py).
std::string_view embedded_car_table();

}  // namespace varnell_core::cars
