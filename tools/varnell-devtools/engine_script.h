#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "json/json.h"

// The script of `varnell-devtools engine`: one JSON object a line (blank and "#" lines
// skipped), each a trigger and one action.
namespace varnell_devtools {

struct EngineScriptStep {
  std::size_t line = 0;  // in the file, from 1
  // Trigger: at this engine time, or right after the count-th notice (or session notice) of
  // this kind; none (or already passed): at once.
  std::optional<std::uint64_t> at_ms;
  std::optional<std::string> after;
  std::uint64_t count = 1;

  struct Command {
    varnell_core::json::Value cmd;
  };
  struct Request {
    std::string method;
    varnell_core::json::Value params;
  };
  struct Internal {
    std::string name;
  };
  struct Feed {
    bool pause = false;
  };
  struct Hold {
    std::uint64_t ms = 0;
  };
  struct Quit {};
  std::variant<Command, Request, Internal, Feed, Hold, Quit> action;
};

// The names an "internal" step may give.
bool is_internal_command_name(std::string_view name);

// The steps in file order; "script line L: ..." for the first bad line.
varnell_core::Result<std::vector<EngineScriptStep>> parse_engine_script(std::string_view text);

}  // namespace varnell_devtools
