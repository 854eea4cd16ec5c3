#include "storage/references/reference_lookups.h"

#include <utility>

#include "storage/db/row_reader.h"

namespace varnell_core::storage::references {

const std::string_view kReferenceSelect =
    "SELECT r.id,r.name,r.created_ms,r.session_id,r.lap_id,l.lap,l.time_ms,s.car_name,"
    "s.track_name,s.driver,(l.trace IS NOT NULL),s.context "
    "FROM saved_reference_laps r "
    "JOIN sessions s ON s.id=r.session_id "
    "JOIN stored_laps l ON l.session_id=r.session_id AND l.lap_id=r.lap_id";

namespace {

db::DbResult<std::string> first_text(const db::Statement& row) { return row.text(0); }

}  // namespace

db::DbResult<SavedReferenceLap> read_saved_reference_row(const db::Statement& row) {
  auto context = db::json_record(row, 11, context::deserialize_session_context);
  if (!context) return fail(std::move(context).error());
  SavedReferenceLap out;
  out.context = std::move(context).value();
  auto id = row.text(0);
  if (!id) return fail(std::move(id).error());
  out.id = std::move(*id);
  auto name = row.text(1);
  if (!name) return fail(std::move(name).error());
  out.name = std::move(*name);
  auto created = row.integer(2);
  if (!created) return fail(std::move(created).error());
  out.created_ms = *created;
  auto session_id = row.text(3);
  if (!session_id) return fail(std::move(session_id).error());
  out.session_id = std::move(*session_id);
  auto lap_id = row.text(4);
  if (!lap_id) return fail(std::move(lap_id).error());
  out.lap_id = std::move(*lap_id);
  auto lap = row.int32(5);
  if (!lap) return fail(std::move(lap).error());
  out.lap = *lap;
  auto time = row.real(6);
  if (!time) return fail(std::move(time).error());
  out.time_ms = *time;
  auto car = row.text(7);
  if (!car) return fail(std::move(car).error());
  out.car_name = std::move(*car);
  auto track = row.text(8);
  if (!track) return fail(std::move(track).error());
  out.track_name = std::move(*track);
  auto driver = row.optional_text(9);
  if (!driver) return fail(std::move(driver).error());
  out.driver = std::move(*driver);
  auto trace = row.flag(10);
  if (!trace) return fail(std::move(trace).error());
  out.has_trace = *trace;
  return out;
}

db::DbResult<SavedReferenceLap> load_saved_reference(db::Connection& db, std::string_view id) {
  return db::first_row(db, std::string(kReferenceSelect) + " WHERE r.id=?1",
                       read_saved_reference_row, id);
}

db::DbResult<std::string> find_saved_reference_id(db::Connection& db, std::string_view session_id,
                                                  std::string_view lap_id) {
  return db::first_row(db, "SELECT id FROM saved_reference_laps WHERE session_id=?1 AND lap_id=?2",
                       first_text, session_id, lap_id);
}

db::DbResult<std::string> load_captured_context(db::Connection& db, std::string_view session_id) {
  return db::first_row(db, "SELECT captured_context FROM sessions WHERE id=?1", first_text,
                       session_id);
}

}  // namespace varnell_core::storage::references
