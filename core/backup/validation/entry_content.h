#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backup/zip/zip_reader.h"
#include "base/result.h"

// The content check of one inventoried entry of a backup archive, run once its digest
// matched and before anything leaves the archive: the documents, learned tracks, track packs,
// world pack, training file and version metadata must read as the program reads them. It
// keeps nothing and writes nothing; any thread, one entry held at a time.
namespace varnell_core::backup::validation {

// A checked entry is read whole within this many bytes (its recorded size), and a gzip pack
// may expand to this many.
inline constexpr std::uint64_t kMaxCheckedEntryBytes = 33'554'432;
inline constexpr std::string_view kWorldPackName = "track-packs/world.json.gz";

// Reads the entry whole; `limit` bounds its recorded size (read_archive_entry's contract).
using EntryRead = std::function<Result<std::string>(std::uint64_t limit)>;

// Whether the entry of this name is read at all: names ending ".json" or ".meta", the settings
// copies, dashboard names holding ".bak", everything below "track-packs/".
bool is_checked_entry(std::string_view name);

// The check by name alone, the bytes coming from `read` (called at most once, never for an
// entry that is not checked). Texts: the read's own; "invalid track pack <name>: …",
// "expanded track pack exceeds 32 MiB: <name>", "track pack is not UTF-8: <name>",
// "invalid world pack <name>: …", "unsupported world pack format/version: <name>",
// "invalid training data in backup: …", "invalid version metadata <name>: …",
// "invalid track file <name>: …", "invalid JSON document <name>: …".
Status<> check_entry_content(std::string_view name, const EntryRead& read);

// The same over entry `index` of the archive's reader; `name` is the manifest's path.
Status<> check_backup_entry_content(const zip::ZipReader& reader, std::uint64_t index,
                                    std::string_view name);

}  // namespace varnell_core::backup::validation
