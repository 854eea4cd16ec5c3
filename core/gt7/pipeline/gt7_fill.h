#pragma once

// Writing a decoded GT7 packet into the working frame's values.

#include <span>

#include "gt7/protocol/raw/gt7_packet.h"

namespace varnell_core::gt7::pipeline {

// Writes the GT7 `DIRECT` channels 0-21, 23-72 and 76-107 of `values` (at least 108 values)
// from `packet`, in each channel's unit; non-finite or out-of-range fields and every block
// the packet's layout lacks become absent. Touches no other position; cannot fail.
void fill_frame_from_gt7(const protocol::raw::Gt7Packet& packet, std::span<double> values);

}  // namespace varnell_core::gt7::pipeline
