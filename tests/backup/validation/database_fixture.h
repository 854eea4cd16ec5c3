#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/exporter/export_fixture.h"
#include "backup/exporter/write_archive.h"
#include "storage/db/session_database.h"
#include "support/paths.h"

// Exported archives with a database, and local data directories to preview them against,
// under a private TMPDIR so that a test sees every staged copy.
namespace varnell_test::validation {

namespace fs = std::filesystem;

struct DatabaseFixture {
  TempDir dir;  // made before TMPDIR moves
  exporter::ScopedTmpdir tmp;
  fs::path source = dir / "source";  // the profile the archive was exported from
  fs::path local = dir / "local";    // the profile that previews it
  fs::path archive = dir / "Varnell.gt7backup";

  DatabaseFixture() {
    fs::create_directories(source);
    fs::create_directories(local);
  }

  // Exports `source` (one session "s1" unless told otherwise) to `archive`.
  void export_source(bool with_session = true) {
    if (with_session) exporter::add_session(source, "s1", std::nullopt);
    exporter::put(source / "settings.json", R"({"host":"192.168.1.20"})");
    auto written = varnell_core::backup::exporter::write_backup_archive(source, archive, false);
    if (!written) throw std::runtime_error(written.error());
  }

  // The staged copies left in the temporary folder.
  std::vector<std::string> staged_copies() const {
    std::vector<std::string> found;
    for (const std::string& name : tmp.names())
      if (name.starts_with("varnell-restore-database-")) found.push_back(name);
    return found;
  }
};

inline void run_sql(const fs::path& data_dir, const std::string& sql) {
  auto db = varnell_core::storage::db::open_database_in(data_dir);
  if (!db) throw std::runtime_error(db.error().message);
  if (auto done = db->execute(sql); !done) throw std::runtime_error(done.error().message);
}

}  // namespace varnell_test::validation
