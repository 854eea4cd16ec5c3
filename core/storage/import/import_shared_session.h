#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "session/records/lap_summary.h"
#include "storage/db/session_rows.h"
#include "storage/db/sqlite.h"

// The store of a shared session that the shared-session reader has checked and prepared:
// one closed imported session with its laps, written in one IMMEDIATE transaction. A later
// import of the same origin updates that session in place. Any thread, on the caller's
// own connection.
namespace varnell_core::storage::import {

// One lap as the reader hands it over. Blobs are stored byte for byte.
struct ImportedLap {
  session::records::LapSummary summary;  // lapId may be empty: the store chooses one
  std::optional<db::Blob> samples;
  // The trace blob and its LapAnalysis JSON text: both or neither.
  struct Detail {
    db::Blob trace;
    std::string analysis;
  };
  std::optional<Detail> detail;
};

// Stores `session` (its start, end, car code, car name, category, track name and context;
// the other fields are the store's own) as the imported session of `origin` and returns
// its id: the id of the imported session that already has this origin, else a new random
// UUID v4. A new row gets source "imported", status "closed", the driver, the origin and
// the end time as last activity; an existing row takes the new start, end, car code and
// category, and the car and track names unless its context was set by hand.
//
// Lap ids: the summary's own; else the id of a stored lap of the session with the same
// number and exactly the same time not taken by an earlier lap; else "import:<i>" (i the
// lap's position), with ":1", ":2", ... appended while that id is a stored lap id, an id a
// lap carries or one chosen before. A lap id given twice fails with "Query is not
// read-only". Each lap is inserted or rewritten whole (NULL blobs where absent); the
// session's stored laps that the list does not carry are deleted; last, the context is
// captured. Any failure rolls everything back.
db::DbResult<std::string> import_shared_session(db::Connection& db,
                                                const db::StoredSession& session,
                                                std::string_view driver, std::string_view origin,
                                                std::span<const ImportedLap> laps);

}  // namespace varnell_core::storage::import
