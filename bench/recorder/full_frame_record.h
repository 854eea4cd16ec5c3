#pragma once

#include <string>

#include "recorder/frame/recorded_frame.h"
#include "support/full_game_frame.h"

namespace varnell_bench {

// The record the recorder writes of a full frame (support/full_game_frame.h).
inline std::string full_record() {
  return *varnell_core::recorder::frame::encode_recorded_frame(varnell_test::full_game_frame());
}

}  // namespace varnell_bench
