#include "backup/exporter/snapshot.h"

#include <sys/stat.h>

#include <cerrno>

#include "backup/archive/archive_names.h"
#include "storage/backup/backup_snapshot.h"
#include "util/os_error.h"

namespace varnell_core::backup::exporter {

Result<storage::backup::BackupCounts> snapshot_database(const std::filesystem::path& data_dir,
                                                        Inventory& inventory,
                                                        const TempFileGuard& snapshot) {
  storage::backup::ExportedRecordings recordings;
  for (const auto& entry : inventory)
    if (entry.name.starts_with("recordings/"))
      recordings.emplace((data_dir / entry.name).string(), entry.name);
  auto made = storage::backup::create_backup_snapshot(data_dir, recordings, snapshot.path());
  if (!made) return fail(std::move(made).error());
  struct stat info {};
  if (::stat(snapshot.path().c_str(), &info) != 0) return fail(util::os_error_text(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > archive::kMaxDatabaseBytes) return fail("database exceeds the 512 MiB backup limit");
  inventory.push_back({std::string(archive::kDatabaseName), snapshot.path(), size});
  return made->counts;
}

}  // namespace varnell_core::backup::exporter
