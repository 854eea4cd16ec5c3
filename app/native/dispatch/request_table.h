#pragma once

// The request table: every request method the program answers, the core's and the shell's,
// joined once into one table by name. The router (app/lib/router), the tools and the table
// test find a name here once and read what to do from its row: the family that answers it,
// its marks and its handler.
//
// To add a method, add a row to its family's table (the core's: core/bridge/method_index.cpp;
// the shell's: a `<family>_requests()` beside its handlers, listed in request_table.cpp). A
// name given twice, in one family or across two, fails the test RequestTable.EveryRowOnce and
// stops the program at its first request.

#include <span>
#include <string_view>

#include "base/result.h"
#include "bridge/name_index.h"
#include "bridge/request_marks.h"

namespace varnell_core::bridge {
struct Method;
}  // namespace varnell_core::bridge
namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

// One row: exactly one of `core` (run by the core request entry) and `native` (the shell's).
struct RequestRow {
  std::string_view name;
  std::string_view family;  // "core", "shell", "updater", "remote", "backup", "files", …
  varnell_core::bridge::Marks marks;
  const varnell_core::bridge::Method* core = nullptr;
  const varnell_app::lib::requests::NativeRow* native = nullptr;
};

// A family of the shell's rows by its name.
struct RequestFamily {
  std::string_view name;
  std::span<const varnell_app::lib::requests::NativeRow> rows;
};

// The shell's families, in the order request_table.cpp lists them (the core's rows are the
// family "core", see varnell_core::bridge::method_families()).
std::span<const RequestFamily> shell_families();

// The row of that exact name (byte for byte), or nullptr. A name the table does not hold but
// that begins "updater_" or "discord_" is that family's to refuse: its catch-all row. The first
// call joins the families and stops the program with the table's error when they cannot be joined.
const RequestRow* find_request(std::string_view name);

// Every row of the table, by name length and then byte order (the catch-all not among them).
std::span<const RequestRow> all_requests();

// The names whose rows are not allowed while the app follows a driver, in table order: what
// the router refuses with "notWhileFollowing" then.
std::span<const std::string_view> following_refused_methods();

using RequestTable = varnell_core::bridge::NameIndex<RequestRow>;

// The core's rows and these families joined, or the first name the table cannot serve:
// "request method registered twice: <name>", "request method name must have 3 to 31 bytes:
// <name>" (the texts of the core's index).
varnell_core::Result<RequestTable> join_request_table(std::span<const RequestFamily> families);

}  // namespace varnell_app::native::dispatch
