#pragma once

#include "gt7/protocol/raw/gt7_packet.h"
#include "model/session_input.h"

namespace varnell_core::gt7::pipeline {

// The game snapshot of one decoded GT7 packet: flags, laps, car, fuel, speed, pedals,
// position and tyre temperatures as sent; the running lap time only with the layout-C block;
// wheel_frame set (GT7 reports the car's orientation); the rest absent or false.
model::SessionInput gt7_session_input(const gt7::protocol::raw::Gt7Packet& packet);

}  // namespace varnell_core::gt7::pipeline
