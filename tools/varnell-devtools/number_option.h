#pragma once

#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

// The numbers the sub-commands take as option values.
namespace varnell_devtools {

// Reads the whole of `text` as a number of `out`'s type, as std::from_chars reads it (no
// leading space or "+", no sign on an unsigned type, nothing after it), within [min, max]
// (a NaN is in no range); false, with `out` untouched, otherwise.
template <class T>
bool read_number_option(std::string_view text, T& out, T min = std::numeric_limits<T>::lowest(),
                        T max = std::numeric_limits<T>::max()) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !(min <= value && value <= max)) return false;
  out = value;
  return true;
}

}  // namespace varnell_devtools
