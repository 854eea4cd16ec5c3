/*
 * Adds files to the export's inventory with the size found at listing time, and later compares
 * that size with a fresh lookup so that a file that changed in between stops the export.
 */
#include "backup/exporter/inventory.h"

#include <algorithm>

#include "backup/archive/archive_names.h"

namespace varnell_core::backup::exporter {

namespace archive = backup::archive;

Status<> add_export_file(Inventory& inventory, const std::filesystem::path& root,
                         std::string_view name) {
  std::string archive_name(name);
  std::replace(archive_name.begin(), archive_name.end(), '\\', '/');
  if (auto allowed = archive::check_backup_path(archive_name); !allowed) return allowed;
  auto path = root / archive_name;
  VARNELL_ASSIGN_OR_RETURN(auto found, trusted_file_metadata(root, path));
  if (!found) return ok_status();
  if (found->size > archive::entry_size_limit(archive_name))
    return fail("app data exceeds backup size limit: " + archive_name);
  // The name and path are moved into the entry, so neither local may be used after this.
  inventory.push_back({std::move(archive_name), std::move(path), found->size});
  return ok_status();
}

Result<std::optional<TrustedFile>> recheck_export_file(const std::filesystem::path& root,
                                                       const InventoryFile& entry) {
  // This entry points at a snapshot and not at a file looked up under the root, so it gets an
  // empty optional: success without an identity, which the caller must tell apart from a found
  // file.
  if (entry.name == archive::kDatabaseName) return std::optional<TrustedFile>();
  VARNELL_ASSIGN_OR_RETURN(auto found, trusted_file_metadata(root, entry.path));
  if (!found) return fail(std::string(kMissingOrRedirected) + entry.name);
  if (found->size != entry.size) return fail(std::string(kChangedWhileExporting) + entry.name);
  return found;
}

}  // namespace varnell_core::backup::exporter
