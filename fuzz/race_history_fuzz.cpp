// Race events through "gt7.db": the bytes up to the first NUL as a RaceUpdate text, stored
// for a fresh session when it reads (what was stored must then read back, the same events
// and the cleaned observation); the rest, split at NUL bytes, as the raw texts of a stored
// observation and of stored events, which the race history must refuse or read, never
// crash on. Byte 0 of the rest is the limit. One database file for the whole run (its rows
// emptied per input), in a data directory under TMPDIR.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_data_dir.h"
#include "session/records/race_records.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/race/race_events.h"

using namespace varnell_core;
namespace db = storage::db;
namespace race = storage::race;

namespace {

db::SessionDatabase& database() {
  static const varnell_fuzz::FreshDataDir dir;
  static db::SessionDatabase connection = [] {
    auto opened = db::open_database(dir.path() / "gt7.db");
    if (!opened) std::abort();
    // Nothing here needs to survive a crash of the machine; commits need not reach the disk.
    if (!opened->execute_batch("PRAGMA synchronous=OFF")) std::abort();
    return std::move(opened).value();
  }();
  return connection;
}

// "DELETE FROM sessions" (its cascade into the events and observations), prepared once: its
// compilation would otherwise be much of an input's time.
void delete_sessions() {
  static db::Statement statement = [] {
    auto prepared = database().prepare("DELETE FROM sessions");
    if (!prepared) std::abort();
    return std::move(prepared).value();
  }();
  statement.reset();
  if (!statement.run()) __builtin_trap();
}

void must(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t nul = text.find('\0', at);
    parts.push_back(text.substr(at, nul == std::string_view::npos ? nul : nul - at));
    if (nul == std::string_view::npos) return parts;
    at = nul + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parts = split(input);
  auto& c = database();
  delete_sessions();
  must(static_cast<bool>(db::ensure_live_session(c, "s1")));

  if (auto update = session::records::parse_race_update(parts[0])) {
    const auto stored = race::record_race_events(c, "s1", *update);
    auto h = race::read_race_history(c, "s1", race::kMaxRaceHistoryEvents);
    must(static_cast<bool>(h));
    if (stored) {
      std::set<std::string> ids;
      for (const auto& e : update->events) ids.insert(e.id);
      must(h->total_events == ids.size());
      must(h->events.size() == std::min<std::size_t>(ids.size(), race::kMaxRaceHistoryEvents));
      for (std::size_t i = 1; i < h->events.size(); ++i)
        must(h->events[i - 1].atMs <= h->events[i].atMs);
      must(update->observation.has_value() == h->observation.has_value());
      if (const auto& o = h->observation) {
        must(o->provenance == session::records::kNormalizedTelemetry && !o->isFinal);
        must(!o->position || (*o->position >= 1 && *o->position <= 1000));
        for (const auto& car : o->standings) must(car.position <= 1000);
      }
    } else {
      must(!stored.error().message.empty());
      must(h->total_events == 0 && !h->observation);  // nothing of a failed update
    }
  }

  if (parts.size() < 2) return 0;
  const std::uint32_t limit = parts[1].empty() ? 0 : static_cast<unsigned char>(parts[1][0]);
  const std::string_view observation = parts[1].empty() ? parts[1] : parts[1].substr(1);
  must(static_cast<bool>(c.execute_batch("BEGIN IMMEDIATE")));
  delete_sessions();
  must(static_cast<bool>(db::ensure_live_session(c, "s1")));
  must(static_cast<bool>(c.execute(
      "INSERT INTO session_observations(session_id,data) VALUES ('s1',?1)", observation)));
  if (parts.size() > 2) {
    // One statement for all of the input's events, as the writer has it.
    auto insert = c.prepare(
        "INSERT INTO session_events(session_id,event_id,at_ms,data) VALUES ('s1',?1,?2,?3)");
    must(static_cast<bool>(insert));
    for (std::size_t i = 2; i < parts.size(); ++i) {
      insert->reset();
      must(static_cast<bool>(
          insert->bind_all(std::to_string(i), static_cast<std::int64_t>(i % 3), parts[i])));
      must(static_cast<bool>(insert->run()));
    }
  }
  must(static_cast<bool>(c.execute_batch("COMMIT")));
  auto h = race::read_race_history(c, "s1", limit);
  if (h)
    must(h->total_events == parts.size() - 2 &&
         h->events.size() <= std::max<std::uint32_t>(limit, 1));
  else
    must(!h.error().message.empty());
  return 0;
}
