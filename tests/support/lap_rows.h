#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/db/session_database.h"
#include "storage/db/sqlite.h"

// A database, and rows of "gt7.db" written straight with bound statements, for tests of the
// readers: a session with any source, driver, flags, names and context text, and a stored lap with
// any summary text and trace bytes.
namespace varnell_test::rows {

namespace sdb = varnell_core::storage::db;

// The database `file`, opened and brought to the current schema.
inline sdb::SessionDatabase open_db_file(const std::filesystem::path& file) {
  auto db = sdb::open_database(file);
  if (!db) throw std::runtime_error(db.error().message);
  return std::move(*db);
}

// "gt7.db" in `dir`, the same.
inline sdb::SessionDatabase open_db(const std::filesystem::path& dir) {
  return open_db_file(dir / "gt7.db");
}

inline std::string context_text(const std::string& game, const std::string& car,
                                const std::string& track, const char* fuel_unit = nullptr) {
  std::string text =
      R"({"gameId":")" + game + R"(","carKey":")" + car + R"(","trackKey":")" + track + R"(")";
  if (fuel_unit) text += std::string(R"(,"fuelUnit":")") + fuel_unit + R"(")";
  return text + "}";
}

struct SessionRow {
  std::string id{};
  std::int64_t started_ms = 1'000;
  std::string context = "{}";
  std::string source = "live";
  std::optional<std::string> driver{};
  bool excluded_from_stats = false;
  std::string title{};
  std::string car_name{};
  std::string track_name = "Unknown Track";
};

inline void insert_session(sdb::Connection& db, const SessionRow& s) {
  auto done = db.execute(
      "INSERT INTO sessions(id,started_ms,source,driver,excluded_from_stats,title,context,"
      "car_name,track_name) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
      s.id, s.started_ms, s.source, s.driver, std::int64_t{s.excluded_from_stats}, s.title,
      s.context, s.car_name, s.track_name);
  if (!done) throw std::runtime_error(done.error().message);
}

// `data` is stored as given; `time_ms` and `valid` fill the row's own columns.
inline void insert_lap(sdb::Connection& db, const std::string& session_id,
                       const std::string& lap_id, std::int32_t number, double time_ms, bool valid,
                       const std::string& data,
                       const std::optional<std::vector<std::uint8_t>>& trace = std::nullopt) {
  auto done = db.execute(
      "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,trace)"
      " VALUES (?1,?2,?3,?4,?5,?6,?7)",
      session_id, lap_id, number, time_ms, std::int64_t{valid}, data, trace);
  if (!done) throw std::runtime_error(done.error().message);
}

}  // namespace varnell_test::rows
