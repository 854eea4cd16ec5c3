#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/exporter/trusted_file.h"
#include "base/result.h"

namespace varnell_core::backup::exporter {

// One file an export takes: its archive name ("/" between folders), where it lies and the
// size it had when it was listed.
struct InventoryFile {
  std::string name;
  std::filesystem::path path;
  std::uint64_t size = 0;

  bool operator==(const InventoryFile&) const = default;
};

using Inventory = std::vector<InventoryFile>;

// Offers one name relative to `root`. Its archive name (every "\" turned into "/") must
// pass check_backup_path (its text returned before anything is read); the file is then
// looked up with trusted_file_metadata at root / the archive name (on this system "\" is no
// separator, so the archive name's "/" stands in for it). Absent or redirected: nothing is
// appended. Larger than entry_size_limit: "app data exceeds backup size limit: " + name.
Status<> add_export_file(Inventory& inventory, const std::filesystem::path& root,
                         std::string_view name);

// Looks an entry up again just before it is read: "gt7.db" passes at once (no identity);
// otherwise kMissingOrRedirected + name when it is gone or redirected, and
// "app data changed while exporting: " + name when its size moved. The identity found is
// what the read's open must see.
Result<std::optional<TrustedFile>> recheck_export_file(const std::filesystem::path& root,
                                                       const InventoryFile& entry);

inline constexpr std::string_view kChangedWhileExporting = "app data changed while exporting: ";

}  // namespace varnell_core::backup::exporter
