#pragma once

#include <cstdint>

#include "storage/db/sqlite.h"

// How much stored session data "gt7.db" accounts for, for the figure beside the session
// list. Never fails: a part that cannot be read counts 0.
namespace varnell_core::storage::library {

struct StorageSummary {
  std::int64_t sessions = 0;  // rows of `sessions`
  std::int64_t bytes = 0;     // storage_usage
};

// Three parts, each 0 when its query fails: the recorded sizes of the sessions' recording
// files (NULL counts 0), the lengths of all lap samples, and the lengths of all lap traces
// and analyses, a missing one counting 0 beside the other. The sum saturates instead of
// overflowing (a crafted file may hold any sizes).
std::int64_t storage_usage(db::Connection& db);
// The same with the number of sessions, which comes with part 1 from one statement.
StorageSummary storage_summary(db::Connection& db);

}  // namespace varnell_core::storage::library
