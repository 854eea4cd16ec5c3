#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"

// The track variants of the engine command: JSON objects tagged by `type`, each carrying
// the fields of its track-library operation. Plain values; read on the caller's thread and
// carried out on the engine thread.
namespace varnell_core::engine::command {

struct TrackRename {
  std::string id;
  std::string name;
  std::string layout;
  friend bool operator==(const TrackRename&, const TrackRename&) = default;
};
struct TrackDelete {
  std::string id;
  friend bool operator==(const TrackDelete&, const TrackDelete&) = default;
};
struct TrackDuplicate {
  std::string id;
  friend bool operator==(const TrackDuplicate&, const TrackDuplicate&) = default;
};
struct TrackSetSectors {
  std::string id;
  std::vector<double> boundaries;  // lap fractions, cleaned by the library
  friend bool operator==(const TrackSetSectors&, const TrackSetSectors&) = default;
};
struct TrackImport {
  std::string json;  // the track file's text
  friend bool operator==(const TrackImport&, const TrackImport&) = default;
};
struct TrackExport {
  std::string id;
  std::filesystem::path path;  // chosen by the user in the shell's dialog
  friend bool operator==(const TrackExport&, const TrackExport&) = default;
};
struct TrackPacksChanged {
  friend bool operator==(const TrackPacksChanged&, const TrackPacksChanged&) = default;
};

// Alternatives in the order of kTrackCommandTypes.
using TrackCommand = std::variant<TrackRename, TrackDelete, TrackDuplicate, TrackSetSectors,
                                  TrackImport, TrackExport, TrackPacksChanged>;

inline constexpr std::array<std::string_view, 7> kTrackCommandTypes = {
    "trackRename", "trackDelete", "trackDuplicate",   "trackSetSectors",
    "trackImport", "trackExport", "trackPacksChanged"};

// The `type` text of a command.
std::string_view track_command_type(const TrackCommand& command);

// Reads a command whose tag is one of kTrackCommandTypes, in either JSON form of the engine
// command (parse_command's rules); none when the tag names another command, so that the
// engine's full reader can take it. Throws the kit's ReadError for a node that is neither
// object nor array, a missing or non-text tag, and missing, mistyped or repeated fields.
std::optional<TrackCommand> read_track_command(const json::Node& node);

// The same from JSON text; a `type` that is no track command is "unknown variant ...".
Result<TrackCommand, json::Error> parse_track_command(std::string_view text);

}  // namespace varnell_core::engine::command
