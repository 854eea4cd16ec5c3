#pragma once

#include <cstdint>

// A connection kept across requests (the session writer's) would go on writing into a
// "gt7.db" that was removed under it and report the laps saved. Whoever removes or replaces
// the file marks it here; a long-lived holder compares the count before each use and, when
// it moved, drops its connection so that the next open_database reaches the new file.
// Process-wide; any thread.
namespace varnell_core::storage::db {

// Counts one more replacement of the data directory's database.
void mark_database_replaced();
// The replacements so far (0 at start; only grows).
std::uint64_t database_replaced_count();

}  // namespace varnell_core::storage::db
