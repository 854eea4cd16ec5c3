// The setup requests and the setup comparison through the request entry over stored rows that
// an input rewrites. One data directory for the run holds the own GT7 sessions "s" and "t" of
// car 24 at Spa with two laps each, the library setup "x" and declarations of it for both.
// Per input (request_input.h): byte 0 picks the method; byte 1 (% 5) which stored text the
// input's stored value replaces (the library row's `data`, "s"'s declaration, "s"'s
// `context`, its first lap's `data` or its `driver`); then the params.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "fuzz_data_dir.h"
#include "log/log.h"
#include "request_input.h"
#include "storage/db/session_database.h"

namespace bridge = varnell_core::bridge;
namespace db = varnell_core::storage::db;
namespace json = varnell_core::json;

namespace {

constexpr std::string_view kMethods[] = {
    "setup_library", "setup_save",    "setup_update",  "setup_delete",
    "setup_assign",  "session_setup", "setup_compare", "setup_comparison_sessions"};

constexpr const char* kRewrites[] = {
    "UPDATE setup_library SET data=?1 WHERE id='x'",
    "UPDATE session_setups SET data=?1 WHERE session_id='s'",
    "UPDATE sessions SET context=?1 WHERE id='s'",
    "UPDATE stored_laps SET data=?1 WHERE session_id='s' AND lap_id='a'",
    "UPDATE sessions SET driver=?1 WHERE id='s'",
};

constexpr const char* kContext =
    R"({"gameId":"gt7","carKey":"gt7:car:24","trackKey":"gt7:track:spa","sessionType":"race"})";
constexpr const char* kSetup =
    R"({"id":"x","name":"Base","notes":"","gameId":"gt7","carKey":"gt7:car:24",)"
    R"("carName":"Car","trackKey":null,"trackName":null,)"
    R"("parameters":[{"key":"Camber","value":-2.0,"unit":"deg"}],"createdMs":1})";

// Removed at exit, after the connection (globals go in reverse order).
varnell_fuzz::FreshDataDir g_dir;
std::optional<db::SessionDatabase> g_db;

void must(bool ok) {
  if (!ok) std::abort();
}

std::string lap_data(std::string_view id, int number) {
  return R"({"lapId":")" + std::string(id) + R"(","number":)" + std::to_string(number) +
         R"(,"timeMs":90000.0,"estimated":false,"valid":true,"invalidReason":null,)"
         R"("fuelUsed":null,"avgSpeed":0.0,"maxSpeed":0.0,"fullThrottlePct":0.0,)"
         R"("brakingPct":0.0,"coastingPct":0.0,"offTrackEvents":0,"sectorTimes":[],)"
         R"("hasSamples":false,"hasTrace":false,"setup":null,"rewinds":0,"drift":false})";
}

// Puts back what the previous input may have changed: the base rows, and no other setup.
void restore() {
  const std::string declared = std::string(R"({"setup":)") + kSetup + R"(,"assignedMs":2})";
  must(static_cast<bool>(g_db->execute("DELETE FROM setup_library WHERE id!='x'")));
  must(static_cast<bool>(g_db->execute(
      "INSERT OR REPLACE INTO setup_library(id,data) VALUES ('x',?1)", std::string(kSetup))));
  for (const char* session : {"s", "t"}) {
    must(static_cast<bool>(g_db->execute(
        "INSERT OR IGNORE INTO sessions(id,started_ms,car_name,track_name,status,context)"
        " VALUES (?1,1000,'Car','Spa','closed',?2)",
        std::string(session), std::string(kContext))));
    must(static_cast<bool>(g_db->execute("UPDATE sessions SET context=?2,driver=NULL WHERE id=?1",
                                         std::string(session), std::string(kContext))));
    must(static_cast<bool>(
        g_db->execute("INSERT OR REPLACE INTO session_setups(session_id,data) VALUES (?1,?2)",
                      std::string(session), declared)));
    for (int n = 1; n <= 2; ++n) {
      const std::string lap = n == 1 ? "a" : "b";
      must(static_cast<bool>(g_db->execute(
          "INSERT OR REPLACE INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data)"
          " VALUES (?1,?2,?3,90000,1,?4)",
          std::string(session), lap, n, lap_data(lap, n))));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  auto opened = db::open_database_in(g_dir.path());
  must(static_cast<bool>(opened));
  g_db.emplace(std::move(opened).value());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = varnell_fuzz::request_input(data, size);
  if (!input) return 0;
  restore();
  // A value the schema refuses leaves the previous one.
  (void)g_db->execute(kRewrites[input->rewrite % std::size(kRewrites)], input->stored);
  const std::string_view method = kMethods[input->method % std::size(kMethods)];
  const auto outcome = bridge::bridge_call(method, input->params, g_dir.path(), {});
  if (outcome.kind == bridge::BridgeOutcome::Kind::Value) (void)json::dump(outcome.value);
  return 0;
}
