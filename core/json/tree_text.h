#pragma once

// The one layout of a value tree as text, which the kit's dumps and the value tree's own
// `dump` share; they differ in the text of a float and in the indentation. Internal to the
// JSON kit.
#include <string>

#include "json/value.h"

namespace varnell_core::json::detail {

struct TreeLayout {
  int indent = -1;  // spaces a level; negative: compact, no line breaks
  void (*append_float)(std::string& out, double value) = nullptr;
};

// Appends `value` laid out as `layout` says, `depth` levels in (for the indentation).
void append_tree(std::string& out, const Value& value, const TreeLayout& layout, int depth);

}  // namespace varnell_core::json::detail
