// The lap comparison and reference lap requests through the request entry over stored rows
// that an input rewrites. One data directory for the run holds a GT7 session "f" of a
// complete context with two stored laps ("a", number 1, and "b", number 2) with samples and
// traces, and a saved reference "r" of lap "a". Per input: byte 0 picks the method; byte 1
// (% 6) which stored value the input's second part replaces (the session's `context` or
// `captured_context`, lap "a"'s `data`, `samples` or `trace`, or the reference's `name`;
// text columns take the bytes as TEXT, blobs as BLOB); then the params as JSON text (a text
// that does not parse is passed as a JSON string), a NUL byte and the stored value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "fuzz_data_dir.h"
#include "log/log.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"

namespace model = varnell_core::model;

namespace bridge = varnell_core::bridge;
namespace db = varnell_core::storage::db;
namespace json = varnell_core::json;
namespace analysis = varnell_core::analysis;

namespace {

constexpr std::string_view kMethods[] = {"compare_laps", "reference_laps", "save_reference_lap",
                                         "rename_reference_lap", "delete_reference_lap"};

constexpr const char* kRewrites[] = {
    "UPDATE sessions SET context=?1 WHERE id='f'",
    "UPDATE sessions SET captured_context=?1 WHERE id='f'",
    "UPDATE stored_laps SET data=?1 WHERE lap_id='a'",
    "UPDATE stored_laps SET samples=?2 WHERE lap_id='a'",
    "UPDATE stored_laps SET trace=?2 WHERE lap_id='a'",
    "UPDATE saved_reference_laps SET name=?1 WHERE id='r'",
};

// Removed at exit, after the connection (globals go in reverse order).
varnell_fuzz::FreshDataDir g_dir;
std::optional<db::SessionDatabase> g_db;

void must(bool ok) {
  if (!ok) std::abort();
}

analysis::LapTrace small_trace() {
  analysis::LapTrace trace;
  trace.channels = {{"lap.distance", {}}, {"vehicle.speed", {}}, {"inputs.brake", {}}};
  for (int i = 0; i < 40; ++i) {
    trace.time.push_back(static_cast<float>(i * 50));
    trace.channels[0].values.push_back(static_cast<float>(i * 3));
    trace.channels[1].values.push_back(40);
    trace.channels[2].values.push_back(i % 10 < 3 ? 80.0f : 0.0f);
  }
  return trace;
}

void store(std::string_view id, int number) {
  varnell_core::session::records::LapSummary lap;
  lap.lapId = std::string(id);
  lap.number = number;
  lap.timeMs = 2000;
  lap.valid = true;
  const std::vector<varnell_core::model::LapSample> samples(3);
  must(static_cast<bool>(varnell_core::storage::laps::store_lap(
      *g_db, "f", lap, 1, std::span(samples), std::pair{small_trace(), analysis::LapAnalysis{}})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  auto opened = db::open_database_in(g_dir.path());
  must(static_cast<bool>(opened));
  g_db.emplace(std::move(opened).value());
  must(static_cast<bool>(db::start_session(*g_db, "f", 210, "Car", std::nullopt, "Track", "live")));
  must(static_cast<bool>(db::capture_session_context(
      *g_db, "f",
      varnell_core::context::telemetry_context(varnell_core::model::GameId::Gt7, 210, "Car",
                                               "Track", "track"))));
  store("a", 1);
  store("b", 2);
  must(static_cast<bool>(
      g_db->execute("INSERT INTO saved_reference_laps VALUES ('r','Ref',1,'f','a')")));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view method = kMethods[data[0] % std::size(kMethods)];
  const char* rewrite = kRewrites[data[1] % std::size(kRewrites)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t nul = rest.find('\0');
  const std::string_view params_text = rest.substr(0, nul);
  const std::string_view stored = nul == std::string_view::npos ? "" : rest.substr(nul + 1);

  // A value the schema refuses leaves the previous one.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                            stored.size());
  (void)g_db->execute(rewrite, stored, bytes);
  // The reference comes back whenever a delete took it.
  (void)g_db->execute("INSERT OR IGNORE INTO saved_reference_laps VALUES ('r','Ref',1,'f','a')");

  auto parsed = json::parse(params_text);
  const json::Value params =
      parsed ? std::move(parsed).value() : json::Value(std::string(params_text));
  const auto outcome = bridge::bridge_call(method, params, g_dir.path(), {});
  if (outcome.kind == bridge::BridgeOutcome::Kind::Value) (void)json::dump(outcome.value);
  return 0;
}
