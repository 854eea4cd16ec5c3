// The reading, editing and deleting session requests (with the retention, the storage
// figures and the race history) through the request entry over stored rows that
// an input rewrites. One data directory for the run; per input its sessions are written
// afresh: "a" (closed, a complete ACC context), "b" (open, a GT7 context without a track)
// and "c" (imported, driver "Sam", the empty context). Byte 0 picks the method; byte 1
// (% 5) which stored value the input's second part replaces (the context of "a", the title
// of "b", the driver of "c", the track name of "a", or the recording path of "a", all as
// TEXT); then the params as JSON text (a text that does not parse is passed as a JSON
// string), a NUL byte and the stored value. The stored value is also put to the recordings
// folder test, whose answer must hold lexically.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "fuzz_data_dir.h"
#include "log/log.h"
#include "request_input.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"

namespace bridge = varnell_core::bridge;
namespace db = varnell_core::storage::db;
namespace library = varnell_core::storage::library;
namespace json = varnell_core::json;

namespace {

// New methods go last, so that the committed seeds keep their method.
constexpr std::string_view kMethods[] = {
    "query_sessions",          "session_catalog", "session_metadata",
    "update_session_metadata", "list_sessions",   "delete_session",
    "apply_retention",         "storage_info",    "session_race_history"};

constexpr const char* kRewrites[] = {
    "UPDATE sessions SET context=?1 WHERE id='a'",
    "UPDATE sessions SET title=?1 WHERE id='b'",
    "UPDATE sessions SET driver=?1 WHERE id='c'",
    "UPDATE sessions SET track_name=?1 WHERE id='a'",
    "UPDATE sessions SET recording_path=?1 WHERE id='a'",
};

// The stored rows, written afresh per input in one transaction; prepared once for the run.
constexpr const char* kRows[] = {
    "DELETE FROM sessions",
    R"sql(INSERT INTO sessions(id,started_ms,status,car_name,track_name,title,notes,context) VALUES
 ('a',1000,'closed','BMW M4','Spa','Evening','','{"gameId":"acc","carKey":"acc:car:bmw m4","vehicleClassKey":null,"vehicleClassName":null,"trackKey":"acc:track:spa","sessionType":"race","fuelUnit":"L","contextOrigin":"telemetry"}'),
 ('b',2000,'open','Gr.3','Unknown Track','','notes','{"gameId":"gt7","carKey":"gt7:car:3610","sessionType":"unknown","fuelUnit":"L","contextOrigin":"telemetry"}'))sql",
    R"sql(INSERT INTO sessions(id,started_ms,status,source,driver) VALUES ('c',1500,'closed','imported','Sam'))sql",
};

// Removed at exit, after the connection (globals go in reverse order).
varnell_fuzz::FreshDataDir g_dir;
std::optional<db::SessionDatabase> g_db;
std::vector<db::Statement> g_rows;  // kRows; finalized before the connection closes

void must(bool ok) {
  if (!ok) std::abort();
}

// What a passing path must be: below the folder, with no step out of it.
void check_recording_path(std::string_view stored) {
  const std::filesystem::path folder = library::recordings_folder(g_dir.path());
  const std::filesystem::path path = db::path_from_text(stored);
  if (!library::recording_path_in_folder(folder, path)) return;
  if (stored.find('\0') != std::string_view::npos) __builtin_trap();
  const std::filesystem::path rest = path.lexically_normal().lexically_relative(folder);
  if (rest.empty() || *rest.begin() == ".." || *rest.begin() == ".") __builtin_trap();
  for (const auto& part : path)
    if (part == ".." || part == ".") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  auto opened = db::open_database_in(g_dir.path());
  must(static_cast<bool>(opened));
  g_db.emplace(std::move(opened).value());
  must(static_cast<bool>(g_db->execute_batch("PRAGMA synchronous=OFF")));
  for (const char* sql : kRows) {
    auto stmt = g_db->prepare(sql);
    must(static_cast<bool>(stmt));
    g_rows.push_back(std::move(stmt).value());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::request_input(data, size);
  if (!input) return 0;
  must(static_cast<bool>(g_db->execute_batch("BEGIN IMMEDIATE")));
  for (db::Statement& stmt : g_rows) {
    stmt.reset();
    must(static_cast<bool>(stmt.run()));
  }
  must(static_cast<bool>(g_db->execute_batch("COMMIT")));
  (void)g_db->execute(kRewrites[input->rewrite % std::size(kRewrites)], input->stored);
  check_recording_path(input->stored);

  const std::string_view method = kMethods[input->method % std::size(kMethods)];
  const auto outcome = bridge::bridge_call(method, input->params, g_dir.path(), {});
  // Every method is handled, every refusal has a text.
  if (outcome.kind == bridge::BridgeOutcome::Kind::NotHandled) __builtin_trap();
  if (outcome.kind == bridge::BridgeOutcome::Kind::Error && outcome.error.empty()) __builtin_trap();
  if (outcome.kind == bridge::BridgeOutcome::Kind::Value) (void)json::dump(outcome.value);
  return 0;
}
