#pragma once

#include <string>

namespace varnell_core::model {

// One setup parameter as the game adapter names it.
struct SetupItem {
  std::string key;
  double value = 0;  // NaN when the game gave no finite value

  bool operator==(const SetupItem&) const = default;
};

}  // namespace varnell_core::model
