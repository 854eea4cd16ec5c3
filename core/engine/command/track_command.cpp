#include "engine/command/track_command.h"

#include <algorithm>

#include "json/json.h"

namespace varnell_core::engine::command {
namespace {

using json::Fields;
using json::Node;

constexpr std::array<std::string_view, 4> kRenameFields = {"type", "id", "name", "layout"};
constexpr std::array<std::string_view, 2> kIdFields = {"type", "id"};
constexpr std::array<std::string_view, 3> kSectorFields = {"type", "id", "boundaries"};
constexpr std::array<std::string_view, 2> kImportFields = {"type", "json"};
constexpr std::array<std::string_view, 3> kExportFields = {"type", "id", "path"};
constexpr std::array<std::string_view, 1> kTypeOnly = {"type"};

std::vector<double> read_boundaries(const Node& node) { return json::as_array(node, json::as_f64); }

TrackCommand read_variant(const Node& node, std::size_t index) {
  switch (index) {
    case 0: {
      const Fields f(node, kRenameFields);
      return TrackRename{f.require("id", json::as_string), f.require("name", json::as_string),
                         f.require("layout", json::as_string)};
    }
    case 1: return TrackDelete{Fields(node, kIdFields).require("id", json::as_string)};
    case 2: return TrackDuplicate{Fields(node, kIdFields).require("id", json::as_string)};
    case 3: {
      const Fields f(node, kSectorFields);
      return TrackSetSectors{f.require("id", json::as_string),
                             f.require("boundaries", read_boundaries)};
    }
    case 4: return TrackImport{Fields(node, kImportFields).require("json", json::as_string)};
    case 5: {
      const Fields f(node, kExportFields);
      return TrackExport{f.require("id", json::as_string), f.require("path", json::as_string)};
    }
    default: return TrackPacksChanged{};
  }
}

}  // namespace

std::string_view track_command_type(const TrackCommand& command) {
  return kTrackCommandTypes[command.index()];
}

std::optional<TrackCommand> read_track_command(const Node& node) {
  const std::string type = Fields(node, kTypeOnly).require("type", json::as_string);
  const auto it = std::find(kTrackCommandTypes.begin(), kTrackCommandTypes.end(), type);
  if (it == kTrackCommandTypes.end()) return std::nullopt;
  return read_variant(node, static_cast<std::size_t>(it - kTrackCommandTypes.begin()));
}

Result<TrackCommand, json::Error> parse_track_command(std::string_view text) {
  return json::read_text(text, [](const Node& node) {
    auto command = read_track_command(node);
    if (!command) {
      const Node& type = *node.find("type");
      json::fail_at(type, json::unknown_variant_message(type.text, kTrackCommandTypes));
    }
    return std::move(*command);
  });
}

}  // namespace varnell_core::engine::command
