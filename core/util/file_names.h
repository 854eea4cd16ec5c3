#pragma once

#include <filesystem>
#include <string_view>

namespace varnell_core::util {

// The sibling of `path` whose last extension is replaced by `extension` (given without
// the dot): "settings.json" -> "settings.tmp", "track.json" + "json.tmp" -> "track.json.tmp".
// The last extension is the part after the file name's last dot unless that dot is the
// name's first character; a name without one simply gains ".extension" ("notes" ->
// "notes.tmp", ".config" -> ".config.tmp").
std::filesystem::path with_extension(const std::filesystem::path& path, std::string_view extension);

}  // namespace varnell_core::util
