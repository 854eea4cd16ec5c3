#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "bridge/bridge.h"
#include "bridge/request_marks.h"
#include "json/json_fwd.h"
#include "model/game_id.h"

namespace varnell_core::bridge {

// What a method handler gets: everything of one call. Lives for the call only.
struct Request {
  std::string_view method;
  const json::Value& params;
  // From the parameter `game`; `gt7` when params is no object, has no `game` or it is no
  // game id. Only the document, version and track methods use it.
  model::GameId game;
  const std::filesystem::path& data_dir;
  const CommandSink& command_sink;
};

// A method: its answer (null for methods that only act) or its error text.
using Handler = Result<json::Value> (*)(const Request& request);

// One row of a family's table: the name a caller asks for, the handler that answers it and
// its marks (who may ask, what the shell does around the call).
struct Method {
  std::string_view name;  // snake_case, 3..31 bytes
  Handler handler;
  Marks marks = {};
};

}  // namespace varnell_core::bridge
