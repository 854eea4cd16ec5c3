/*
 * Turns a restore point's text name into its enum value by searching a fixed table in order. The
 * match is exact and case-sensitive, and on a miss `point` keeps the value the caller gave it.
 */
#include "backup/restore/restore_types.h"

#include <array>
#include <utility>

namespace varnell_core::backup::restore {

bool restore_point_from_name(std::string_view name, RestorePoint& point) {
  static constexpr std::array<std::pair<std::string_view, RestorePoint>, 6> kNames{{
      {"after-safety", RestorePoint::kAfterSafety},
      {"mid-addition", RestorePoint::kMidAddition},
      {"after-additions", RestorePoint::kAfterAdditions},
      {"mid-merge", RestorePoint::kMidMerge},
      {"before-swap", RestorePoint::kBeforeSwap},
      {"mid-swap", RestorePoint::kMidSwap},
  }};
  for (const auto& [text, value] : kNames)
    if (text == name) {
      point = value;
      return true;
    }
  return false;
}

}  // namespace varnell_core::backup::restore
