#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace varnell_core::model {

// One recorded sample of a running lap (at most one per processed frame). Stored only
// inside the lap samples blob; the field order is also the order of its JSON form.
struct LapSample {
  float t = 0;      // ms since the lap started
  float x = 0;      // world position, m
  float y = 0;      // vertical axis, m
  float z = 0;      // m
  float speed = 0;  // m/s
  float rpm = 0;
  std::uint8_t gear = 0;              // as the game reports it; 0 = neutral or reverse
  std::uint8_t throttle = 0;          // 0-255, 255 = fully open
  std::uint8_t brake = 0;             // 0-255, 255 = fully pressed
  float fuel = 0;                     // in the session's fuel unit
  std::array<float, 4> tyre_temp{};   // °C, FL FR RL RR; NaN where the game gives none
  float dist = 0;                     // m travelled since the lap started
  std::optional<float> lap_fraction;  // 0-1, only when the game's fraction is in force
  bool off_track = false;             // alerts.offTrackSurface == 1 at this sample
};

}  // namespace varnell_core::model
