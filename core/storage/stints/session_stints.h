#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_fwd.h"
#include "storage/db/sqlite.h"
#include "storage/stints/pit_status.h"

// A session's stints: its stored laps split into runs at observed pit-lane passages and at
// breaks in the lap numbering, each lap's pit-lane status (from its stored trace, read
// within a budget) and whether it counts for pace, and per stint the pace and fuel figures.
// Read-only: one session load and one lap statement, each with its own snapshot, on the
// caller's own connection; any thread.
namespace varnell_core::storage::stints {

// Limits of one computation.
inline constexpr std::size_t kMaxStintLaps = 500;
inline constexpr std::int64_t kMaxTraceBlobBytes = 262'144;     // larger blobs are not read
inline constexpr std::int64_t kTraceBudgetBytes = 8'388'608;    // blobs read in all
inline constexpr std::uint64_t kTraceBudgetValues = 8'000'000;  // points × (channels + 1)
inline constexpr double kMaxPaceLapMs = 3'600'000;

// Members keep their JSON keys. Times in ms; fuel in the session's fuel unit.
struct StintLap {
  std::string lapId;
  std::int32_t number = 0;
  std::optional<double> timeMs;  // the summary's time when finite and above 0
  PitLaneStatus inPit = PitLaneStatus::Unknown;
  // "pit", "outLap", "invalid", "estimated" or "time"; none when the lap counts.
  std::optional<std::string> excluded;
  std::optional<double> fuelUsed;  // present, finite and not negative

  bool operator==(const StintLap&) const = default;
};

struct Stint {
  std::string boundary;  // "start", "pit" (after a lap in the pit lane), "gap" (numbering)
  std::vector<StintLap> laps;
  std::uint32_t eligibleLaps = 0;  // laps without exclusion (all of them have a time)
  std::uint32_t pitKnownLaps = 0;
  // Over the eligible times within 7 % of their median: best from 1, mean from 2,
  // population standard deviation from 3.
  std::optional<double> bestLapMs;
  std::optional<double> averageMs;
  std::optional<double> consistencyMs;
  std::optional<double> fuelUsed;  // sum over the laps that have one, when finite
  std::uint32_t fuelLaps = 0;      // laps with a fuelUsed, excluded or not

  bool operator==(const Stint&) const = default;
};

struct SessionStints {
  std::vector<Stint> stints;
  std::optional<std::string> fuelUnit;  // "L", "kg", "%"; none when the context has none
  bool truncated = false;               // more than 500 stored laps: only the first 500 taken
  bool traceLimited = false;            // a stored trace was left unread because of the budget

  bool operator==(const SessionStints&) const = default;
};

// The session's stints. An unknown session (an empty id too) fails with DbError::no_rows;
// a stored summary that does not read fails the whole computation with lap_data_error.
// A lap without a stored trace, or with one that does not decode, has status Unknown.
db::DbResult<SessionStints> compute_session_stints(db::Connection& db, std::string_view session_id);

// The conversion error of column 1 of the lap statement: "Conversion error from type Text
// at index: 1, " and the JSON reader's message.
db::DbError lap_data_error(const json::Error& error);

// {"fuelUnit":...,"stints":[...],"traceLimited":...,"truncated":...}, every object's keys
// in byte order, unset values null (`inPit` true, false or null).
json::Value session_stints_value(const SessionStints& stints);
json::Value pit_status_value(PitLaneStatus status);

}  // namespace varnell_core::storage::stints
