#pragma once

#include <map>
#include <string>
#include <string_view>

// The FROM=TO value of an option such as --session or --restored.
namespace varnell_devtools {

// Adds FROM -> TO; false when either side is empty or there is no '='.
inline bool add_pair(std::string_view text, std::map<std::string, std::string>& pairs) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) return false;
  pairs[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  return true;
}

}  // namespace varnell_devtools
