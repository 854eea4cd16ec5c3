#pragma once

// The demo car of the nine-game demo, one 1/60 s step at a time: each game's demo writer
// turns a `DemoStep` into what that game would send at that moment. The car and circuit
// are the GT7 demo's (layout C, so the running lap time is known). Engine thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/gt7_packet.h"

namespace varnell_core::games::demo_car {

// What a demo writer gets for one step, fields in this order.
struct DemoStep {
  std::uint32_t step = 0;             // 1 on the first step
  double elapsed_ms = 0;              // step × 1000 ÷ 60
  double lap_distance_m = 0;          // the demo car's distance along the lap after this step
  double lap_length_m = 0;            // the demo circuit's lap length
  gt7::protocol::raw::Gt7Packet car;  // the demo car's values of this step
};

// The one stepper of the demo car: owns the circuit and the car, counts the steps.
class DemoStepper {
 public:
  DemoStepper();

  // Advances the car by 1/60 s and returns the step (1, 2, ...). The counter wraps at 2^32.
  DemoStep next();

  std::uint32_t step() const { return step_; }
  const gt7::demo::DemoState& state() const { return state_; }

 private:
  gt7::demo::DemoState state_;
  std::uint32_t step_ = 0;
};

// The demo car's current lap time in ms: the C block's running lap time while a lap runs
// (lap count 1 or more), none otherwise.
std::optional<double> demo_current_lap_ms(const gt7::protocol::raw::Gt7Packet& car);

// One datagram writer of a demo game.
using DemoPacket = std::vector<std::uint8_t> (*)(const DemoStep& step);

// The datagrams of one step: those of `every_step` in order, then on step 1 and every 30th
// step after it (about twice a second) those of `now_and_then`.
std::vector<std::vector<std::uint8_t>> demo_datagrams(const DemoStep& step,
                                                      std::span<const DemoPacket> every_step,
                                                      std::span<const DemoPacket> now_and_then);

// The step `n` of a fresh demo (steps 1 .. n run); n = 0 gives the state before any step.
DemoStep demo_step_at(std::uint32_t n);

}  // namespace varnell_core::games::demo_car
