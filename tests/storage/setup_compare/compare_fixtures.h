#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"
#include "storage/setups/setup_records.h"
#include "storage/stints/stint_fixtures.h"
#include "support/paths.h"
#include "support/setup_rows.h"

// A database for the setup comparison tests: own sessions, their declared setups written
// straight, and laps whose pit-lane status is known (a covering trace without the pit flag)
// or unknown (no trace).
namespace varnell_test::compare {

namespace sdb = varnell_core::storage::db;
namespace vsetups = varnell_core::storage::setups;
using varnell_core::session::records::LapSummary;

enum class Pit { Known, Unknown };

struct CompareDb {
  TempDir dir;
  sdb::SessionDatabase db = rows::open_db(dir.path());

  // An own session of `context` declaring `setup`.
  void session(const std::string& id, const vsetups::SavedSetup& setup,
               const std::string& context = setups::context_json(), std::int64_t started = 1'000) {
    rows::insert_session(db, setups::own_session(id, context, started));
    declare(id, setup);
  }

  void declare(const std::string& id, const vsetups::SavedSetup& setup) {
    auto done = db.execute("INSERT INTO session_setups(session_id,data) VALUES (?1,?2)", id,
                           vsetups::write_session_setup_json({setup, 7}));
    if (!done) throw std::runtime_error(done.error().message);
  }

  // Laps numbered on from the session's last, valid unless told otherwise; times in ms.
  void laps(const std::string& session, const std::vector<double>& times, Pit pit = Pit::Known,
            bool valid = true) {
    for (double t : times) {
      LapSummary s;
      s.number = ++numbers_[session];
      s.lapId = session + "-L" + std::to_string(s.number);
      s.timeMs = t;
      s.valid = valid;
      std::optional<std::vector<std::uint8_t>> trace;
      if (pit == Pit::Known) trace = stints::pit_blob(0);
      rows::insert_lap(db, session, s.lapId, s.number, std::isfinite(t) ? t : 0, valid,
                       varnell_core::session::records::serialize_lap_summary(s), trace);
    }
  }

 private:
  std::map<std::string, std::int32_t> numbers_;
};

inline vsetups::SavedSetup setup(const std::string& id,
                                 std::vector<vsetups::SetupParameter> parameters = {
                                     setups::parameter("Camber", -2, "deg")}) {
  return setups::library_setup(id, "Setup " + id, std::move(parameters));
}

}  // namespace varnell_test::compare
