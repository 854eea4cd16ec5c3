#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json.h"

// The scripts of `engine` and `shell`: one JSON value a line, blank and "#" lines skipped.
namespace varnell_devtools {

// A whole number of 0 or more (an integral float too, up to 9e15); none otherwise.
std::optional<std::uint64_t> whole_number(const varnell_core::json::Value& v);

// Each line's value with its line number (from 1), in file order, through `read`; the first
// failure, a line's JSON or `read`'s, as "script line L: ...".
varnell_core::Result<bool> read_script_lines(
    std::string_view text,
    const std::function<varnell_core::Result<bool>(const varnell_core::json::Value&, std::size_t)>&
        read);

// The steps of a script text, each line's value through `parse_step(value, line)` (a
// Result<Step>).
template <class Step, class Parse>
varnell_core::Result<std::vector<Step>> parse_script_steps(std::string_view text,
                                                           Parse parse_step) {
  std::vector<Step> steps;
  auto read = read_script_lines(
      text,
      [&](const varnell_core::json::Value& value, std::size_t line) -> varnell_core::Result<bool> {
        auto step = parse_step(value, line);
        if (!step) return varnell_core::fail(std::move(step).error());
        steps.push_back(std::move(step).value());
        return true;
      });
  if (!read) return varnell_core::fail(std::move(read).error());
  return steps;
}

}  // namespace varnell_devtools
