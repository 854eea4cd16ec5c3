// The store of a shared session on records the file reader never makes: a header and laps
// from the input (empty and repeated lap ids, non-finite and negative times, any blobs and
// analysis texts), imported twice under one origin. A failed import leaves the database as
// it was before it; two that pass give the same session. One database for the run, on
// tmpfs when scripts/fuzz.sh runs it; every session is deleted after each input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "context/session_context.h"
#include "run_database.h"
#include "storage/import/import_shared_session.h"

namespace model = varnell_core::model;

namespace db = varnell_core::storage::db;
namespace import = varnell_core::storage::import;

namespace records = varnell_core::session::records;

namespace {

varnell_fuzz::RunDatabase g_db;

// Every column of both tables the store writes, quoted, in hex: a text column may hold any
// bytes.
constexpr const char* kSnapshot =
    "SELECT hex(coalesce((SELECT group_concat(r, '|') FROM (SELECT quote(id)||quote(started_ms)||"
    "quote(ended_ms)||quote(car_code)||quote(car_name)||quote(category)||quote(track_name)||"
    "quote(source)||quote(recording_path)||quote(recording_bytes)||quote(title)||quote(notes)||"
    "quote(favorite)||quote(excluded_from_stats)||quote(captured_context)||quote(context)||"
    "quote(driver)||quote(origin)||quote(last_activity_ms)||quote(status) AS r FROM sessions "
    "ORDER BY id)), '') || '#' || coalesce((SELECT group_concat(r, '|') FROM (SELECT "
    "quote(session_id)||"
    "quote(lap_id)||quote(lap)||quote(time_ms)||quote(valid)||quote(data)||quote(samples)||"
    "quote(trace)||quote(analysis) AS r FROM stored_laps ORDER BY session_id, lap_id)), ''))";

std::string snapshot() {
  auto stmt = g_db->prepare(kSnapshot);
  if (!stmt) std::abort();
  auto row = stmt->step();
  if (!row || !*row) std::abort();
  auto text = stmt->optional_text(0);
  if (!text) std::abort();
  return text->value_or("");
}

double lap_time(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return 0;
    case 4: return -in.ConsumeFloatingPoint<double>();
    default: return in.ConsumeFloatingPointInRange<double>(1, 1e7);
  }
}

db::StoredSession header(FuzzedDataProvider& in) {
  db::StoredSession s;
  s.startedMs = in.ConsumeIntegral<std::int64_t>();
  if (in.ConsumeBool()) s.endedMs = in.ConsumeIntegral<std::int64_t>();
  s.carCode = in.ConsumeIntegral<std::int32_t>();
  s.carName = in.ConsumeRandomLengthString(64);
  if (in.ConsumeBool()) s.category = in.ConsumeRandomLengthString(16);
  s.trackName = in.ConsumeRandomLengthString(64);
  s.context =
      in.ConsumeBool()
          ? varnell_core::context::legacy_context(s.carCode, s.carName, s.category, s.trackName)
          : varnell_core::context::telemetry_context(
                static_cast<varnell_core::model::GameId>(
                    in.ConsumeIntegralInRange<int>(0, varnell_core::model::kGameCount - 1)),
                s.carCode, s.carName, s.trackName, in.ConsumeRandomLengthString(32));
  return s;
}

import::ImportedLap lap(FuzzedDataProvider& in){import::ImportedLap l;
switch (in.ConsumeIntegralInRange<int>(0, 3)) {
  case 0: break;  // the store chooses
  case 1: l.summary.lapId = "a"; break;
  case 2: l.summary.lapId = "import:0"; break;
  default: l.summary.lapId = in.ConsumeRandomLengthString(40);
}
l.summary.number = in.ConsumeIntegral<std::int32_t>();
l.summary.timeMs = lap_time(in);
l.summary.valid = in.ConsumeBool();
if (in.ConsumeBool()) l.samples = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 256));
if (in.ConsumeBool()) {
  import::ImportedLap::Detail detail;
  detail.trace = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 256));
  detail.analysis = in.ConsumeRandomLengthString(512);
  l.detail = std::move(detail);
}
l.summary.hasSamples = l.samples.has_value();
l.summary.hasTrace = l.detail.has_value();
return l;
}  // namespace

// One import; on a failure the database is unchanged.
std::optional<std::string> import_once(const db::StoredSession& session, const std::string& driver,
                                       const std::vector<import::ImportedLap>& laps) {
  const std::string before = snapshot();
  auto id = import::import_shared_session(*g_db, session, driver, "fuzz-origin", laps);
  if (id) return std::move(id).value();
  if (id.error().message.empty() || snapshot() != before) std::abort();
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_db.open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string driver = in.ConsumeRandomLengthString(32);
  std::vector<db::StoredSession> sessions;
  std::vector<std::vector<import::ImportedLap>> laps(2);
  for (auto& list : laps) {
    sessions.push_back(header(in));
    const int count = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < count; ++i) list.push_back(lap(in));
  }
  const auto first = import_once(sessions[0], driver, laps[0]);
  const auto second = import_once(sessions[1], driver, laps[1]);
  // The same origin is the same session, updated in place.
  if (first && second && *first != *second) std::abort();
  if (!g_db->execute("DELETE FROM sessions")) std::abort();
  return 0;
}
