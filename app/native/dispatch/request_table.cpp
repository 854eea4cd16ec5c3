#include "app/native/dispatch/request_table.h"

// The shell's families, each a table of rows beside its handlers, exported as
// `<family>_requests()`. To add a family: define its handlers and
// `constexpr NativeRow kRows[] = {{.name = "name", .marks = {...}, .sync = handler}, ...};`
// (`.task` for a handler that suspends, `.max` for one over Max's services), export the table,
// include its header below and add one line to shell_families(); add its module to this
// folder's CMakeLists.txt.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/lib/requests/native_row.h"
#include "app/native/backup/backup_requests.h"
#include "app/native/dispatch/discord_requests.h"
#include "app/native/dispatch/max_family.h"
#include "app/native/dispatch/overlay_requests.h"
#include "app/native/dispatch/remote_requests.h"
#include "app/native/dispatch/shell_requests.h"
#include "app/native/dispatch/updater_requests.h"
#include "app/native/files/files_requests.h"
#include "app/native/links/links_requests.h"
#include "bridge/method_index.h"
#include "bridge/request.h"
#include "log/log.h"

namespace varnell_app::native::dispatch {

namespace bridge = varnell_core::bridge;
using varnell_app::lib::requests::NativeRow;

namespace {

constexpr std::string_view kTableLog = "varnell_app::native::dispatch";

RequestTable joined_or_stop() {
  auto joined = join_request_table(shell_families());
  if (!joined) {
    // Serving part of the methods, or the wrong one for a name, would hide the fault.
    varnell_core::log::error(kTableLog, joined.error());
    std::fprintf(stderr, "%s\n", joined.error().c_str());
    std::abort();
  }
  return std::move(joined).value();
}

const RequestTable& request_table() {
  static const RequestTable kTable = joined_or_stop();
  return kTable;
}

}  // namespace

std::span<const RequestFamily> shell_families() {
  static const RequestFamily kFamilies[] = {
      // clang-format off
      {"shell", shell_requests()},
      {"updater", updater_requests()},
      {"remote", remote_requests()},
      {"backup", varnell_app::native::backup::backup_requests()},
      {"files", varnell_app::native::files::files_requests()},
      {"links", varnell_app::native::links::links_requests()},
      {"max", max_requests()},
      {"overlay", overlay_requests()},
      {"discord", discord_requests()},
      // clang-format on
  };
  return kFamilies;
}

varnell_core::Result<RequestTable> join_request_table(std::span<const RequestFamily> families) {
  std::vector<RequestRow> rows;
  for (const bridge::Method& method : bridge::all_methods())
    rows.push_back({method.name, "core", method.marks, &method, nullptr});
  for (const RequestFamily& family : families)
    for (const NativeRow& row : family.rows)
      rows.push_back({row.name, family.name, row.marks, nullptr, &row});
  const std::span<const RequestRow> joined[] = {rows};
  return RequestTable::join(joined);
}

const RequestRow* find_request(std::string_view name) {
  if (const RequestRow* row = request_table().find(name)) return row;
  if (name.starts_with("updater_")) return &updater_catch_all();
  if (name.starts_with("discord_")) return &discord_catch_all();
  return nullptr;
}

std::span<const RequestRow> all_requests() { return request_table().methods(); }

std::span<const std::string_view> following_refused_methods() {
  static const std::vector<std::string_view> kNames = [] {
    std::vector<std::string_view> names;
    for (const RequestRow& row : all_requests())
      if (!row.marks.while_following) names.push_back(row.name);
    return names;
  }();
  return kNames;
}

}  // namespace varnell_app::native::dispatch
