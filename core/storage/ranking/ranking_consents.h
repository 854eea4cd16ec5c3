#pragma once

#include <cstdint>
#include <optional>

#include "storage/db/sqlite.h"

// The local lap-ranking consent of each online driver account (`lap_ranking_consents`).
// The web interface keeps these rows equal to the online service's consent; only a row
// that is enabled, not pending revocation, with a generation above 0 and enabled since no
// later than a lap's completion queues that lap. Every write that touches several rows is
// one transaction begun IMMEDIATE. Runs on the caller's connection and thread.
namespace varnell_core::storage::ranking {

// Writes exactly the given values for the driver, disables every other driver not pending
// revocation, and clears the driver's outbox (other generations when enabled, all rows
// otherwise), in one transaction. `enabled_since_ms` becomes now when the row turns
// enabled or changes generation while enabled. A driver id below 1, a negative generation
// or an enabled consent of generation 0 is refused ("Query is not read-only").
db::DbStatus write_ranking_consent(db::Connection& db, std::int64_t driver_id,
                                   std::int64_t generation, bool enabled, bool revocation_pending);

// Compare-and-set: only when the stored row has exactly the expected values it takes the
// new generation and enabled value (pending cleared), disables the others and clears the
// outbox as write_ranking_consent does. True when applied. Refuses a driver id below 1, a
// negative expected or new generation and an enabled consent of new generation 0.
db::DbResult<bool> reconcile_ranking_consent(db::Connection& db, std::int64_t driver_id,
                                             std::int64_t expected_generation,
                                             bool expected_enabled,
                                             bool expected_revocation_pending,
                                             std::int64_t generation, bool enabled);

db::DbResult<bool> consent_revocation_pending(db::Connection& db, std::int64_t driver_id);
// The generation of the driver's row while it is pending revocation, else none.
db::DbResult<std::optional<std::int64_t>> consent_revocation_generation(db::Connection& db,
                                                                        std::int64_t driver_id);
// A pending revocation ends: the row takes the generation and becomes disabled. A row that
// is not pending is left alone.
db::DbStatus finish_consent_revocation(db::Connection& db, std::int64_t driver_id,
                                       std::int64_t generation);
// Disables every consent not pending revocation (also once at start-up).
db::DbStatus pause_all_ranking(db::Connection& db);

}  // namespace varnell_core::storage::ranking
