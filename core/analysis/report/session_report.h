#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/compare.h"
#include "analysis/lap_analysis.h"
#include "analysis/report/finding.h"

// The coaching report of one session, built from its stored lap analyses: which laps count,
// best and average lap, a theoretical best from the best sections of all laps, the braking
// zones matched across laps with their typical and best figures, findings with the time
// they are worth, tyre and fuel notes and the data kinds no lap carries. Times ms,
// distances m, speeds km/h, brake pressure %, brake build-up and coasting s, fractions 0..1.
// Plain values; pure; any thread.
namespace varnell_core::analysis::report {

// The braking figures of one zone; the shape the lap comparison answers too.
using ZoneFigures = ZoneSide;

struct ReportLap {
  std::string lapId;
  std::int32_t lap = 0;
  double timeMs = 0;
  bool valid = false;            // always true in the report's bestLap
  std::optional<double> lossMs;  // against the best sections; laps timed by sections only
};

// One braking zone of the track as seen across the timed laps.
struct ReportZone {
  std::string bestLapId;                    // the lap with the best section time here
  std::optional<double> bestStartFraction;  // none when that lap has no braking zone here
  std::uint32_t zone = 0;                   // from 1, in track order; numbers are not reused
  double startM = 0;                        // the typical brake point (typical.startM)
  std::uint32_t laps = 0;                   // laps with a braking zone here
  std::int32_t bestLap = 0;
  double bestSectionMs = 0;
  double typicalLossMs = 0;      // median time lost against the best section
  ZoneFigures typical;           // medians over the laps' braking zones here
  ZoneFigures best;              // the best lap's zone; zeros without fullThrottleM when none
  double brakePointSpreadM = 0;  // population deviation of the brake points
  std::optional<std::uint32_t> lockupLaps;  // none when no zone here reports lock-ups
};

struct SessionReport {
  std::uint32_t lapsAnalysed = 0;
  std::uint32_t validLaps = 0;
  std::optional<ReportLap> bestLap;
  std::optional<double> averageMs;
  std::optional<double> consistencyMs;  // population deviation, from 2 comparable laps
  std::optional<double> theoreticalBestMs;
  std::vector<ReportLap> laps;    // every input lap, in input order
  std::vector<ReportZone> zones;  // in track order
  std::vector<Finding> findings;  // the zones' then the session's, by gain, at most 40
  std::vector<Finding> notes;     // tyre and fuel notes, in the order made
  std::vector<std::string> missing;
  bool notEnoughLaps = true;  // fewer than 2 laps usable for section timing
};

inline constexpr std::size_t kMaxFindings = 40;

// The report of the analyses in the order they were loaded. Cannot fail: missing or
// non-finite data only leaves out the parts that need it.
SessionReport build_session_report(std::span<const LapAnalysis> analyses);

}  // namespace varnell_core::analysis::report
