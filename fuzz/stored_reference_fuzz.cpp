// Any bytes as the samples payload of a stored lap applied as the reference (the samples come
// from the database, any values at all), then a few frames driven along those samples: the
// reference build, the delta step, the sector timing and the snapshot text never crash, and
// the snapshot is readable JSON. Control byte: bit 0 the game prefers its lap fraction, bits
// 1-2 pick the sector boundaries.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "json/json.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"
#include "session/live/snapshot.h"
#include "storage/samples/samples_blob.h"

namespace model = varnell_core::model;

namespace live = varnell_core::session::live;
namespace records = varnell_core::session::records;
using varnell_core::track::geometry::Point;

namespace {

// A learned circle of 200 m radius as the session's track line.
varnell_core::track::geometry::TrackLine circle_line() {
  std::vector<Point> points;
  for (int k = 0; k <= 360; ++k) {
    const double a = 2 * std::numbers::pi * k / 360;
    points.push_back({200 * std::cos(a), 200 * std::sin(a)});
  }
  return varnell_core::track::geometry::track_line_lengths(std::move(points));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const auto samples = varnell_core::storage::samples::decode_lap_samples_payload(
      std::span<const std::uint8_t>(data + 1, size - 1));
  if (!samples) return 0;

  static const std::vector<double> kBoundaries[] = {
      {}, {1.0 / 3, 2.0 / 3}, {0.5, 0.5, 0.9}, {0.01, 0.2, 0.4, 0.6, 0.8, 0.99}};
  varnell_core::model::EngineSettings settings;
  settings.defaultSectors = kBoundaries[(control >> 1) & 3];
  live::LiveSession s = live::new_live_session({}, settings);
  s.track_line = circle_line();
  const double time_ms = samples->empty() ? 0 : samples->back().t;
  const auto stored = live::set_stored_reference(s, 1, time_ms, *samples);
  if (!stored.ok()) (void)live::build_reference_lap(s, 1, time_ms, *samples);

  varnell_core::model::SessionInput in;
  in.on_track = true;
  in.lap_count = 2;
  in.prefer_lap_fraction = control & 1;
  varnell_core::normalized::Values values = varnell_core::normalized::absent_values();
  double engine_ms = 0;
  std::uint64_t sample = 0;
  const std::size_t frames = std::min<std::size_t>(samples->size(), 256);
  for (std::size_t k = 0; k < frames; ++k) {
    const auto& x = (*samples)[k];
    engine_ms += 1000.0 / 60;
    in.current_lap_ms = x.t;
    in.position = std::array<float, 3>{x.x, x.y, x.z};
    if (x.lap_fraction)
      in.lap_fraction = *x.lap_fraction;
    else
      in.lap_fraction.reset();
    in.speed = x.speed;
    in.timing_sample = ++sample;
    (void)live::update_live_session(s, in, values, 1.0 / 60, engine_ms, settings);
  }
  live::compute_reference_sector_times(s);
  const std::string text = records::session_snapshot_json(live::live_session_snapshot(s));
  if (!varnell_core::json::parse(text).ok()) __builtin_trap();
  return 0;
}
