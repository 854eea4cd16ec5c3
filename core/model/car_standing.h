#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnell_core::model {

// One car of a race standings list: built by the game parsers, consumed by live session
// tracking. Fields in their declaration (and JSON) order; optional means the game did not
// say. Times are milliseconds. Equality compares every field, floats numerically: a record
// holding a NaN equals no record, itself included (the engine sees such a list as changed).
struct CarStanding {
  std::uint32_t position = 0;  // 1 = leader; 0 = unknown
  std::string name;            // driver
  std::optional<std::string> team;
  std::optional<std::string> number;  // race number as the game writes it
  std::optional<std::string> class_;
  std::optional<std::uint32_t> classPosition;
  std::optional<std::uint32_t> laps;
  std::optional<double> lastLapMs;
  std::optional<double> bestLapMs;
  std::optional<double> gapMs;            // behind the leader
  std::optional<std::uint32_t> lapsDown;  // whole laps behind the leader, at least 1
  std::optional<double> intervalMs;       // behind the car ahead
  bool inPit = false;
  std::optional<std::uint32_t> pitStops;
  std::optional<std::string> tyre;
  std::optional<std::uint32_t> tyreAgeLaps;
  bool out = false;                  // retired or disconnected
  bool player = false;               // the user's own car
  std::optional<float> lapFraction;  // 0..1 along the current lap
  std::optional<float> x;            // world position, m
  std::optional<float> z;

  bool operator==(const CarStanding&) const = default;
};

}  // namespace varnell_core::model
