#pragma once

#include <string_view>

#include "storage/db/sqlite.h"

// SQLite's own lower() folds only the ASCII letters, so a search lower-cased in full (as the
// session history lower-cases its text) would never find "NÜRBURGRING" by "ürburg". Every
// connection open_database makes carries this function instead: util::to_lower, the full
// Unicode mapping. It lives on the connection only, never in the schema (no index, view or
// trigger names it), so "gt7.db" stays readable by any SQLite.
namespace varnell_core::storage::db {

// varnell_lower(X): NULL for NULL, else the text of X lower-cased with util::to_lower
// (ill-formed UTF-8 read as U+FFFD). Deterministic; callable from top-level SQL only.
inline constexpr std::string_view kLowerFunction = "varnell_lower";

DbStatus register_unicode_lower(Connection& db);

}  // namespace varnell_core::storage::db
