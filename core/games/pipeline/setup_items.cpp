/*
 * Turns JSON text into a list of setup items, treating unreadable text and an empty list alike as
 * no setup.
 */
#include "games/pipeline/setup_items.h"

#include "json/json.h"
#include "model/setup_item_json.h"

namespace varnell_core::games::pipeline {

std::optional<std::vector<model::SetupItem>> parse_setup_items(std::string_view text) {
  auto read =
      json::read_text(text, [](const json::Node& node) { return model::read_setup_items(node); });
  // Either the text or the node's content can fail to read, hence the two tests before the list is
  // looked at.
  if (!read || !*read || (*read)->empty()) return std::nullopt;
  return std::move(**read);
}

}  // namespace varnell_core::games::pipeline
