#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "documents/version_info.h"
#include "model/game_id.h"

// Named versions of a game's dashboard: id + ".json" (the text as sent) and id + ".meta"
// (its VersionInfo) in the game's folder of the data directory, the 30 newest kept. A save
// holds the data directory's lock from choosing its id to its clean-up, so two saves, in one
// process or two, never take one id and the clean-up never removes another save's ".json"
// before its ".meta" exists. Any thread.
namespace varnell_core::documents {

inline constexpr std::size_t kVersionsKept = 30;

// "versions" for gt7, "versions-" + the game id for the others.
std::filesystem::path versions_dir(const std::filesystem::path& data_dir, model::GameId game);
// folder/id.extension for a valid id (is_valid_version_id), none otherwise.
std::optional<std::filesystem::path> version_file_path(const std::filesystem::path& data_dir,
                                                       model::GameId game, std::string_view id,
                                                       std::string_view extension);

// Stores `json` (checked first: "refusing to save invalid JSON: " + the reader's message)
// under the first id from `now_ms` on (Unix ms) whose ".json" is free, then drops the
// versions past the 30 newest and every ".json" without its ".meta". The operating system's
// text when the folder (a link there is refused) or a file cannot be written.
Result<VersionInfo> version_save(const std::filesystem::path& data_dir, model::GameId game,
                                 std::string_view json, std::string_view label,
                                 std::uint64_t now_ms);

// The game's versions newest first (ids compared as bytes, descending): every readable
// ".meta" whose id is valid and whose ".json" is there. Empty without a folder.
std::vector<VersionInfo> version_list(const std::filesystem::path& data_dir, model::GameId game);

// The version's text when the id is valid and its ".json" reads as valid JSON; none
// otherwise. No copy is consulted.
std::optional<std::string> version_load(const std::filesystem::path& data_dir, model::GameId game,
                                        std::string_view id);

// Removes the version's ".json" then ".meta", ignoring every failure; nothing for an
// invalid id.
void version_delete(const std::filesystem::path& data_dir, model::GameId game, std::string_view id);

}  // namespace varnell_core::documents
