#pragma once

#include <string>
#include <vector>

#include "storage/setups/setup_records.h"
#include "support/lap_rows.h"

// Sessions, parameters and stored setups for the setup library and comparison tests: own live
// GT7 sessions of car 24 at Spa unless told otherwise, and setup rows written straight.
namespace varnell_test::setups {

namespace sdb = varnell_core::storage::db;
namespace vsetups = varnell_core::storage::setups;

inline constexpr const char* kCar = "gt7:car:24";
inline constexpr const char* kSpa = "gt7:track:spa";
inline constexpr const char* kMonza = "gt7:track:monza";

// A context text with the session type; an empty car or track is left out.
inline std::string context_json(const std::string& car = kCar, const std::string& track = kSpa,
                                const std::string& type = "practice") {
  std::string text = R"({"gameId":"gt7","sessionType":")" + type + R"(")";
  if (!car.empty()) text += R"(,"carKey":")" + car + R"(")";
  if (!track.empty()) text += R"(,"trackKey":")" + track + R"(")";
  return text + "}";
}

inline rows::SessionRow own_session(const std::string& id,
                                    const std::string& context = context_json(),
                                    std::int64_t started_ms = 1'000) {
  return {.id = id,
          .started_ms = started_ms,
          .context = context,
          .title = "Title " + id,
          .car_name = "Mazda RX-Vision GT3",
          .track_name = "Spa-Francorchamps"};
}

inline vsetups::SetupParameter parameter(const std::string& key, double value,
                                         const std::string& unit = "") {
  return {key, value, unit};
}

// A valid library setup of car 24, bound to `track` when one is given.
inline vsetups::SavedSetup library_setup(const std::string& id, const std::string& name,
                                         std::vector<vsetups::SetupParameter> parameters,
                                         const std::string& track = "") {
  vsetups::SavedSetup s;
  s.id = id;
  s.name = name;
  s.carKey = kCar;
  s.carName = "Mazda RX-Vision GT3";
  if (!track.empty()) {
    s.trackKey = track;
    s.trackName = "Spa-Francorchamps";
  }
  s.parameters = std::move(parameters);
  s.createdMs = 5;
  return s;
}

inline void insert_setup(sdb::Connection& db, const vsetups::SavedSetup& setup) {
  auto done = db.execute("INSERT INTO setup_library(id,data) VALUES (?1,?2)", setup.id,
                         vsetups::write_saved_setup_json(setup));
  if (!done) throw std::runtime_error(done.error().message);
}

}  // namespace varnell_test::setups
