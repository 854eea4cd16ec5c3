// F1 25 datagrams through one parser state, in order, as the UDP source hands them over.
//
// Input: datagrams, each a 2-byte little-endian length and its bytes (datagram_stream.h).
// Besides no crash and no read past a datagram: a frame never holds an infinite value, its
// standings are sorted with known positions, and the state keeps 22 slots and a player
// index of at most 21 once a datagram was accepted.
#include <cmath>
#include <cstdint>
#include <span>

#include "datagram_stream.h"
#include "games/f1/f1_parser.h"
#include "model/session_input_json.h"

namespace model = varnell_core::model;

namespace f1 = varnell_core::games::f1;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  f1::F1State state;
  for (const auto datagram : varnell_fuzz::split_datagrams({data, size})) {
    const auto frame = f1::parse_f1_packet(state, datagram);
    if (!state.cars.empty() && (state.cars.size() != f1::kF1Cars || state.player_car_index > 21))
      __builtin_trap();
    if (!frame) continue;
    for (double v : frame->values)
      if (std::isinf(v)) __builtin_trap();
    if (frame->standings) {
      std::uint32_t last = 0;
      for (const auto& car : *frame->standings) {
        if (car.position == 0 || car.position < last) __builtin_trap();
        last = car.position;
      }
    }
    (void)varnell_core::model::session_input_json(frame->input);
  }
  return 0;
}
