#pragma once

#include <string>
#include <vector>

#include "analysis/trace_blob.h"
#include "codec/base64.h"
#include "json/json.h"
#include "session/records/lap_summary.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/samples/samples_blob.h"

// Shared-session files built by hand: a valid file of one GT7 session whose laps carry
// real samples and trace blobs, to be bent into the case under test.
namespace varnell_test::share {

using varnell_core::json::Value;

inline std::string samples_base64(int count = 40) {
  const auto samples = laps::straight_samples(count);
  return varnell_core::codec::base64_encode(varnell_core::storage::samples::encode_lap_samples(
      std::span<const laps::LapSample>(samples)));
}

inline std::string trace_base64(int points = 40) {
  return varnell_core::codec::base64_encode(
      varnell_core::analysis::encode_lap_trace(laps::trace_of(points)));
}

// A lap of the file: its summary's value form, samples and trace.
inline Value file_lap(const std::string& id, int number, double time_ms) {
  return {{"summary",
           varnell_core::session::records::lap_summary_value(laps::clean_lap(id, number, time_ms))},
          {"samples", samples_base64()},
          {"trace", trace_base64()}};
}

inline Value file_with(Value laps) {
  return {{"format", "orvane7-session"},
          {"version", 2},
          {"appVersion", "0.7.0"},
          {"driver", "Ann"},
          {"exportedMs", 5},
          {"session",
           {{"gameId", "gt7"},
            {"carKey", "gt7:car:24"},
            {"contextOrigin", "telemetry"},
            {"id", "s1"},
            {"startedMs", 1'000},
            {"endedMs", 2'000},
            {"carCode", 24},
            {"carName", "Mazda RX-7"},
            {"category", "Gr.3"},
            {"trackName", "Spa"}}},
          {"laps", std::move(laps)}};
}

inline Value two_lap_file() {
  return file_with(Value::array({file_lap("a", 1, 90'000), file_lap("b", 2, 91'000)}));
}

}  // namespace varnell_test::share
