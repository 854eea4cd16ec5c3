/*
 * Decides which request methods and engine command types are open to an engineer, by exact lookup
 * in the bridge's method table and this module's constants.
 */
#include "remote/share/engineer_allow_list.h"

#include <algorithm>
#include <vector>

#include "bridge/method_index.h"

namespace varnell_core::remote::share {

bool engineer_method_allowed(std::string_view method) {
  if (method == kRemoteMessage || method == kRemoteScreen) return true;
  const bridge::Method* row = bridge::find_method(method);
  // A name the table does not know has no row and is refused.
  return row != nullptr && row->marks.from_engineer;
}

bool engineer_command_allowed(std::string_view type) {
  return std::find(kEngineerCommands.begin(), kEngineerCommands.end(), type) !=
         kEngineerCommands.end();
}

bool engineer_method_writes(std::string_view method) {
  return method == kEngineCommand || method == kSaveDocument;
}

std::span<const std::string_view> engineer_methods() {
  // Built once, at the first call, and kept until the program ends, so the returned span stays
  // valid.
  static const std::vector<std::string_view> methods = [] {
    std::vector<std::string_view> out;
    for (const bridge::Method& row : bridge::all_methods())
      if (row.marks.from_engineer) out.push_back(row.name);
    out.push_back(kRemoteMessage);
    out.push_back(kRemoteScreen);
    return out;
  }();
  return methods;
}

}  // namespace varnell_core::remote::share
