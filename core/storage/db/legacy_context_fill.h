#pragma once

#include "storage/db/sqlite.h"

namespace varnell_core::storage::db {

// Upgrade step: sessions still holding the empty context '{}' get one built from their
// car code, car name, category and track name, as captured context and as context (a
// manual context is kept).
DbStatus fill_legacy_contexts(Connection& db);

}  // namespace varnell_core::storage::db
