#pragma once

// The messages the ACC demo feeds its broadcasting client, in the wire format the handler
// reads, as the game would send them. Lap records carry car and driver index 0, no
// splits, and are valid, valid for best, neither out nor in lap. Pure.

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnell_core::games::acc_broadcast::demo {

// Success, read-only, no error text: 9 bytes.
std::vector<std::uint8_t> encode_demo_acc_registration_result(std::int32_t connection_id);

// Connection id 1, track "spa" with id 7: 18 bytes.
std::vector<std::uint8_t> encode_demo_acc_track_data(std::int32_t track_length_m);

// Phase 2, cameras and HUD page "x", no replay, 22 °C air and 30 °C track, clouds 3, a
// best session lap of 0 ms. Rain and wetness in tenths.
std::vector<std::uint8_t> encode_demo_acc_realtime_update(std::uint8_t session_type,
                                                          std::int32_t focused_car,
                                                          std::uint8_t rain, std::uint8_t wetness);

// Team "Team", current driver 0, one driver with short name "XXX".
std::vector<std::uint8_t> encode_demo_acc_entry_car(std::uint16_t car_id, std::int32_t race_number,
                                                    std::string_view first_name,
                                                    std::string_view last_name);

struct DemoAccCar {
  std::uint16_t car_index = 0;
  float world_x = 0;  // m
  float world_y = 0;  // m, horizontal
  std::uint16_t speed_kmh = 0;
  std::uint16_t position = 0;
  float spline_position = 0;  // 0..1
  std::uint16_t laps = 0;
  std::int32_t best_lap_ms = 0;  // the last lap is 300 ms slower
};

// Driver 0 of 1, gear byte 4, on track, yaw, cup and track position and delta 0, a
// current lap of 0 ms.
std::vector<std::uint8_t> encode_demo_acc_car_update(const DemoAccCar& car);

}  // namespace varnell_core::games::acc_broadcast::demo
