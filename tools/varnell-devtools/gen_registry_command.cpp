// varnell-devtools gen-registry [OUT-FILE]
//
// Writes the web interface's copy of the channel registry: the channel catalogue and the
// values GT7 does not send (the tables in core/normalized), and the ten games of the game
// registry with the channels each one fills, measured by running its demo (see
// registry_games.h). To OUT-FILE when given, else to stdout. The committed copy is
// web/generated/registry.json; a test keeps it equal to what this prints.
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "commands.h"
#include "games/game_registry.h"
#include "json/json.h"
#include "normalized/catalogue_json.h"
#include "normalized/channel_catalogue.h"
#include "registry_games.h"

namespace model = varnell_core::model;

namespace varnell_devtools {
namespace {

namespace json = varnell_core::json;
namespace normalized = varnell_core::normalized;

// The ids of the marked positions, in catalogue order.
json::Value channel_ids(const std::array<bool, normalized::kChannelCount>& marked) {
  json::Value ids = json::Value::array();
  for (std::size_t i = 0; i < marked.size(); ++i)
    if (marked[i]) ids.push_back(std::string(normalized::channel_def(i).id));
  return ids;
}

// The game registry's entries, each with the channels its demo produced.
json::Value games_json() {
  const json::Value catalog = varnell_core::games::game_catalog_json();
  json::Value games = json::Value::array();
  std::size_t row = 0;
  for (varnell_core::model::GameId id : varnell_core::model::all_game_ids()) {
    const GameChannels sets = measure_game_channels(id);
    json::Value entry = catalog[row++];
    entry["channels"] = channel_ids(sets.channels);
    entry["direct"] = channel_ids(sets.direct);
    games.push_back(std::move(entry));
  }
  return games;
}

std::string registry_copy_text() {
  json::Value doc = json::Value::object();
  doc["generatedBy"] = "varnell-devtools gen-registry";
  doc["channelCount"] = normalized::kChannelCount;
  doc["channels"] = normalized::channel_catalogue_json();
  doc["games"] = games_json();
  doc["unavailable"] = normalized::unavailable_values_json();
  return json::dump_pretty(doc) + "\n";
}

}  // namespace

int run_gen_registry(Args args) {
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: varnell-devtools gen-registry [OUT-FILE]\n");
    return 2;
  }
  if (args.empty()) {
    const std::string text = registry_copy_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // A folder that is not there is refused before the demos run (a second of work, ten under
  // the sanitizers); the file is opened only once its text is made, so that a failure on the
  // way leaves it as it was.
  const std::filesystem::path folder = std::filesystem::path(args[0]).parent_path();
  std::error_code ec;
  const bool folder_there = folder.empty() || std::filesystem::is_directory(folder, ec);
  std::ofstream out;
  if (folder_there) {
    const std::string text = registry_copy_text();
    out.open(args[0], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
  }
  if (!folder_there || !out) {
    std::fprintf(stderr, "error: cannot write %s\n", args[0]);
    return 1;
  }
  return 0;
}

}  // namespace varnell_devtools
