/*
 * Drives the demo car through the GT7 demo physics and hands each step to a game's packet writers.
 * The stepper keeps the circuit, the car and the counter; what it returns is a snapshot, so
 * writers never reach into the stepper. The time in it comes from the step count, not from a
 * clock.
 */
#include "games/demo_car/demo_step.h"

#include <optional>
#include <span>
#include <vector>

namespace varnell_core::games::demo_car {

DemoStepper::DemoStepper()
    : state_(gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C)) {}

DemoStep DemoStepper::next() {
  DemoStep out;
  out.car = gt7::demo::step_demo_physics(state_);
  ++step_;
  out.step = step_;
  // Taken from the count, not summed up, so rounding errors do not build up: step 90 gives 1500
  // ms.
  out.elapsed_ms = static_cast<double>(step_) * 1000.0 / 60.0;
  out.lap_distance_m = state_.distance;
  out.lap_length_m = state_.length;
  return out;
}

std::optional<double> demo_current_lap_ms(const gt7::protocol::raw::Gt7Packet& car) {
  if (!car.c || car.lap_count < 1) return std::nullopt;
  return static_cast<double>(car.c->lap_time_ms);
}

std::vector<std::vector<std::uint8_t>> demo_datagrams(const DemoStep& step,
                                                      std::span<const DemoPacket> every_step,
                                                      std::span<const DemoPacket> now_and_then) {
  const bool slow_turn = step.step % 30 == 1;
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(every_step.size() + now_and_then.size());
  for (DemoPacket packet : every_step) out.push_back(packet(step));
  if (slow_turn)
    for (DemoPacket packet : now_and_then) out.push_back(packet(step));
  return out;
}

DemoStep demo_step_at(std::uint32_t n) {
  DemoStepper stepper;
  DemoStep step;
  // With n = 0 the loop does not run, so only these two fields are filled and the rest keep their
  // defaults.
  step.lap_length_m = stepper.state().length;
  step.lap_distance_m = stepper.state().distance;
  for (std::uint32_t i = 0; i < n; ++i) step = stepper.next();
  return step;
}

}  // namespace varnell_core::games::demo_car
