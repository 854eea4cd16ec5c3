#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "storage/db/sqlite.h"

// Paths in the database, apart from sqlite.h so that the many sources that include it do
// not read <filesystem>.
namespace varnell_core::storage::db {

// The text of a path as SQLite takes it (UTF-8), and a path from such a stored text.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view text);

// Stores the session's recording path and the file's current size (NULL when it cannot
// be measured).
DbStatus set_session_recording(Connection& db, std::string_view id,
                               const std::filesystem::path& recording);

}  // namespace varnell_core::storage::db
