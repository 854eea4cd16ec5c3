#pragma once

// Drives a LiveSession frame by frame from a game snapshot and frame values, as the engine
// does: one frame buffer kept across frames, engine time advancing by each step.

#include <cmath>
#include <numbers>
#include <vector>

#include "model/session_input.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"

namespace varnell_test {

using namespace varnell_core;
using session::records::SessionNotice;

inline constexpr double kFrameMs = 1000.0 / 60;
inline constexpr double kCircleRadiusM = 200;

struct Harness {
  model::EngineSettings settings;
  session::live::LiveSession s;
  normalized::Values values = normalized::absent_values();
  model::SessionInput in;
  double engine_ms = 0;
  std::vector<SessionNotice> notices;  // every notice so far

  explicit Harness(track::library::TrackLibrary library = {})
      : s(session::live::new_live_session(std::move(library), settings, services())) {
    in.on_track = true;
    in.lap_count = 1;
    in.current_lap_ms = 0;
    in.speed = 50;
    in.fuel_level = 50;
    in.fuel_capacity = 100;
    in.throttle = 255;
    in.wheel_frame = true;
  }

  static track::learning::TrackLearner::Services services() {
    static int next = 0;
    return {[] { return "track-" + std::to_string(++next); }, [] { return std::int64_t{1}; }};
  }

  // One frame of `dt_ms`; its notices.
  std::vector<SessionNotice> frame(double dt_ms = kFrameMs) {
    engine_ms += dt_ms;
    auto out = session::live::update_live_session(s, in, values, dt_ms / 1000, engine_ms, settings);
    notices.insert(notices.end(), out.begin(), out.end());
    return out;
  }

  // The car on a circle at `fraction` of the lap (1,256.6 m around).
  void place(double fraction, double radius = kCircleRadiusM) {
    const double a = 2 * std::numbers::pi * fraction;
    in.position = std::array<float, 3>{static_cast<float>(radius * std::cos(a)), 0,
                                       static_cast<float>(radius * std::sin(a))};
  }

  // Frames of lap `lap` with the game's timer from `from_ms` up to `to_ms` (exclusive), the
  // car going round the circle once over `lap_ms`.
  void drive(int lap, double from_ms, double to_ms, double lap_ms) {
    in.lap_count = lap;
    for (double t = from_ms; t < to_ms; t += kFrameMs) {
      in.current_lap_ms = t;
      place(t / lap_ms);
      frame();
    }
  }

  double value(std::string_view id) const { return values[*normalized::find_channel(id)]; }

  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& n : notices)
      if (const T* x = std::get_if<T>(&n)) out.push_back(*x);
    return out;
  }
};

}  // namespace varnell_test
