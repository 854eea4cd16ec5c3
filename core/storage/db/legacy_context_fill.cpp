#include "storage/db/legacy_context_fill.h"

namespace varnell_core::storage::db {

// TEMPORARY until the session context lands.
DbStatus fill_legacy_contexts(Connection&) { return db_ok(); }

}  // namespace varnell_core::storage::db
