#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace varnell_test {

// Runs `sql` on the database `file` with the sqlite3 shell, as a user editing it by hand
// would; a failing statement fails the test.
inline void sqlite(const std::filesystem::path& file, const std::string& sql) {
  const auto out = run_command({"/usr/bin/env", "sqlite3", file.string(), sql});
  ASSERT_EQ(out.exit_code, 0) << out.err;
}

}  // namespace varnell_test
