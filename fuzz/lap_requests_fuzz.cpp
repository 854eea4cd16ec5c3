// The reading lap and ranking requests through the request entry over stored rows that an
// input rewrites. One data directory for the run holds a session "f" with one stored lap
// (number 1, id "f") and one outbox row of driver 7, generation 3 (enabled). Per input:
// byte 0 picks the method; byte 1 (% 5) which stored value the input's second part replaces
// (the lap's `data`, `analysis`, `samples` or `trace`, or the outbox `payload`; text columns
// take the bytes as TEXT, blobs as BLOB); then the params as JSON text (a text that does not
// parse is passed as a JSON string), a NUL byte and the stored value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_data_dir.h"
#include "log/log.h"
#include "request_input.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"
#include "storage/ranking/ranking_consents.h"

namespace db = varnell_core::storage::db;

namespace {

constexpr std::string_view kMethods[] = {"list_laps",
                                         "lap_samples",
                                         "lap_trace",
                                         "lap_analyses",
                                         "ranking_pending",
                                         "ranking_revocation_pending",
                                         "ranking_revocation_generation"};

constexpr const char* kRewrites[] = {
    "UPDATE stored_laps SET data=?1 WHERE lap_id='f'",
    "UPDATE stored_laps SET analysis=?1 WHERE lap_id='f'",
    "UPDATE stored_laps SET samples=?2 WHERE lap_id='f'",
    "UPDATE stored_laps SET trace=?2 WHERE lap_id='f'",
    "UPDATE lap_rank_outbox SET payload=?1 WHERE lap_id='f'",
};

// Removed at exit, after the connection (globals go in reverse order).
varnell_fuzz::FreshDataDir g_dir;
std::optional<db::SessionDatabase> g_db;

void must(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  auto opened = db::open_database_in(g_dir.path());
  must(static_cast<bool>(opened));
  g_db.emplace(std::move(opened).value());
  must(static_cast<bool>(db::start_session(*g_db, "f", 1, "Car", std::nullopt, "Track", "live")));
  varnell_core::session::records::LapSummary lap;
  lap.lapId = "f";
  lap.number = 1;
  lap.timeMs = 1000;
  must(static_cast<bool>(
      varnell_core::storage::laps::store_lap(*g_db, "f", lap, 1, std::nullopt, std::nullopt)));
  must(static_cast<bool>(
      varnell_core::storage::ranking::write_ranking_consent(*g_db, 7, 3, true, false)));
  must(static_cast<bool>(g_db->execute("INSERT INTO lap_rank_outbox VALUES (7,3,'f','f',1,'{}')")));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::request_input(data, size);
  if (!input) return 0;
  const std::string_view method = kMethods[input->method % std::size(kMethods)];
  const char* rewrite = kRewrites[input->rewrite % std::size(kRewrites)];
  const std::string_view stored = input->stored;

  // A value the schema refuses (a `data` text that is no JSON) leaves the previous one.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                            stored.size());
  (void)g_db->execute(rewrite, stored, bytes);

  const auto outcome = bridge::bridge_call(method, input->params, g_dir.path(), {});
  if (outcome.kind == bridge::BridgeOutcome::Kind::Value) (void)json::dump(outcome.value);
  return 0;
}
