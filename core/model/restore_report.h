#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnell_core::model {

// What a restore of a backup added and skipped: the restore's answer and the "dataRestored"
// notice carry it. Members are the JSON keys.
struct RestoreReport {
  std::uint64_t setupsAdded = 0;
  std::uint64_t sessionsAdded = 0;
  std::uint64_t lapsAdded = 0;
  std::uint64_t referencesAdded = 0;
  std::uint64_t eventsAdded = 0;
  std::uint64_t filesAdded = 0;
  std::uint64_t skipped = 0;
  std::vector<std::string> warnings;

  bool operator==(const RestoreReport&) const = default;
};

}  // namespace varnell_core::model
