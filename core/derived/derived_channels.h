#pragma once

// The derived channels computed per frame from the frame's direct channels: rpm ratio,
// fuel percent, powertrain hint, wheel speeds and slip with their alerts, smoothed G-forces,
// suspension averages, road banking and inclination, the off-track alert, rolling pedal
// shares and pedal durations. Owned by the engine thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/engine_settings.h"

namespace varnell_core::derived {

// The last samples of driving, one flag byte each (bit 0 full throttle, bit 1 braking,
// bit 2 coasting), with the count of each bit. 600 samples are 10 s at 60 Hz.
class PedalWindow {
 public:
  static constexpr std::size_t kCapacity = 600;
  static constexpr std::uint8_t kFullThrottle = 1, kBraking = 2, kCoasting = 4;

  // Appends a sample, dropping the oldest beyond kCapacity.
  void push(std::uint8_t flags);
  std::size_t size() const { return size_; }
  std::size_t full_throttle() const { return counts_[0]; }
  std::size_t braking() const { return counts_[1]; }
  std::size_t coasting() const { return counts_[2]; }

 private:
  void count(std::uint8_t flags, int delta);
  std::array<std::uint8_t, kCapacity> ring_{};
  std::size_t head_ = 0;  // oldest sample
  std::size_t size_ = 0;
  std::array<std::size_t, 3> counts_{};
};

// An exponential filter of one G-force channel.
struct GFilter {
  bool has_value = false;
  double value = 0;  // G, the last output
};

// Memory between frames. A default-constructed state is the empty state.
struct DerivedState {
  bool previous_speed_valid = false;
  double previous_speed = 0;  // m/s
  bool previous_vertical_velocity_valid = false;
  double previous_vertical_velocity = 0;  // m/s
  GFilter lateral, longitudinal, vertical;
  bool throttle_active = false;
  double throttle_start = 0;  // frame clock, ms
  bool brake_active = false;
  double brake_start = 0;  // frame clock, ms
  PedalWindow pedals;

  void reset() { *this = DerivedState{}; }
};

// Smoothing factor: off 1.0, low 0.5, medium 0.25, high 0.1.
double g_smoothing_factor(model::GSmoothing smoothing);

inline constexpr double kGravity = 9.80665;  // m/s²

// Writes positions 22, 75, 109, 126-153, 157, 158 and 177 of `values` (258 values) and
// nothing else. `dt` is the step in s since the previous frame, `t` the frame clock in ms
// after advancing, `driving` whether the car is on track and neither paused nor loading.
void compute_derived_channels(DerivedState& state, std::span<double> values, double dt, double t,
                              const model::EngineSettings& settings, bool driving);

}  // namespace varnell_core::derived
