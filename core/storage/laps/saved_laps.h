#pragma once

#include <optional>
#include <utility>

#include "analysis/compare.h"
#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"
#include "base/result.h"
#include "context/session_context.h"
#include "json/json_fwd.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_rows.h"
#include "storage/db/sqlite.h"
#include "storage/laps/lap_pick.h"

// Picked stored laps, loaded with everything a comparison needs, and the comparison of two.
// Reads only, on the caller's connection; errors carry the texts the user sees ("invalid lap
// selection", "session not found", "compare.context.incompatible" - a key the web interface
// translates -, "saved lap not found or ambiguous", "saved lap not found", "this lap has no
// detailed data", "these laps cannot be compared", or an SQL or JSON text).
namespace varnell_core::storage::laps {

// What the comparison shows of a lap besides its trace.
struct PickedLapContext {
  db::StoredSession session;
  session::records::LapSummary summary;
  // The first "fuel.level" value and the first trace time (ms), both finite and not
  // negative, a "%" value at most 100.
  std::optional<std::pair<float, float>> fuel_at_first_sample;
  // None for an imported session whose captured context was chosen by hand.
  std::optional<context::FuelUnit> fuel_unit;
};

struct PickedLap {
  PickedLapContext context;
  analysis::LapAnalysis analysis;  // computed from the trace now, never read from storage
  analysis::LapTrace trace;
};

struct SavedLapComparison {
  PickedLapContext a;
  PickedLapContext b;
  analysis::LapComparison comparison;
};

// One lap of a pick. Without a lap id the pick must match exactly one lap of its number
// whose time differs by less than 0.5 ms; with one, the lap is found by id alone.
db::DbResult<PickedLap> load_saved_lap(db::Connection& db, const LapPick& pick);

// Both laps from one read transaction; the sessions must agree byte for byte in game, car
// key and track key.
db::DbResult<SavedLapComparison> compare_saved_laps(db::Connection& db, const LapPick& a,
                                                    const LapPick& b);

// `session` (the session's metadata object), `summary`, `fuelUnit` ("L", "kg", "%" or null)
// and `fuelAtFirstSample` ({`value`, `atMs`} widened from f32, or null).
json::Value picked_lap_context_value(const PickedLapContext& context);

}  // namespace varnell_core::storage::laps
