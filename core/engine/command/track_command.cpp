/*
 * Reads track commands by position: the place of a tag in kTrackCommandTypes is also the index of
 * its alternative in TrackCommand and of its reader in kTrackReaders, so all of them must keep one
 * order. "trackDuplicate", for example, is found at 2 and goes to reader 2.
 */
#include "engine/command/track_command.h"

#include <algorithm>

#include "engine/command/command_fields.h"
#include "json/json.h"

namespace varnell_core::engine::command {
namespace {

using json::Node;

constexpr auto kTrackReaders = fields::variant_readers<TrackCommand, 0>(
    std::make_index_sequence<std::variant_size_v<TrackCommand>>());

}  // namespace

std::string_view track_command_type(const TrackCommand& command) {
  return kTrackCommandTypes[command.index()];
}

std::optional<TrackCommand> read_track_command(const Node& node) {
  const fields::Tag tag = fields::find_tag(node);
  if (!tag.node.is_string()) json::fail_type(tag.node, "a variant name");
  const auto it = std::find(kTrackCommandTypes.begin(), kTrackCommandTypes.end(), tag.node.text);
  if (it == kTrackCommandTypes.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(it - kTrackCommandTypes.begin());
  return kTrackReaders[index]({node, tag.array}, *it);
}

Result<TrackCommand, json::Error> parse_track_command(std::string_view text) {
  return json::read_text(text, [](const Node& node) {
    auto command = read_track_command(node);
    // The empty result does not say which tag was read, so the tag is looked up again to place the
    // error on its node.
    if (!command) {
      const Node& type = fields::find_tag(node).node;
      json::fail_at(type, json::unknown_variant_message(type.text, kTrackCommandTypes));
    }
    return std::move(*command);
  });
}

}  // namespace varnell_core::engine::command
