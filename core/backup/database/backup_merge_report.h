#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace varnell_core::backup::database {

// What a merge added and found already present.
struct BackupMergeReport {
  std::map<std::string, std::string> session_ids;  // backup session id -> local id
  std::uint64_t setupsAdded = 0;
  std::uint64_t sessionsAdded = 0;
  std::uint64_t lapsAdded = 0;
  std::uint64_t referencesAdded = 0;
  std::uint64_t eventsAdded = 0;
  std::uint64_t skipped = 0;  // sessions, laps, references, events and setups already here
};

}  // namespace varnell_core::backup::database
