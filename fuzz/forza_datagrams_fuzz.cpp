// Forza Motorsport and Horizon data-out datagrams through one lap state, in order, as the
// UDP source hands them over, so that the Horizon final-lap rule sees sequences.
//
// Input: datagrams, each a 2-byte little-endian length and its bytes (datagram_stream.h).
// Besides no crash and no read past a datagram: a frame never holds an infinite value, has
// the packet's timestamp as its time, at most the three name texts and no standings.
#include <cmath>
#include <cstdint>
#include <span>

#include "datagram_stream.h"
#include "games/forza/forza_packet.h"
#include "model/session_input_json.h"

namespace model = varnell_core::model;

namespace forza = varnell_core::games::forza;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  forza::ForzaLapState state;
  for (const auto datagram : varnell_fuzz::split_datagrams({data, size})) {
    const forza::ForzaLapState before = state;
    const auto frame = forza::parse_forza_packet(state, datagram);
    if (datagram.size() != forza::kForzaHorizonSize && !(state == before)) __builtin_trap();
    if (!frame) continue;
    for (double v : frame->values)
      if (std::isinf(v)) __builtin_trap();
    if (!frame->game_time_ms || frame->meta.size() > 3 || frame->standings) __builtin_trap();
    if (frame->input.body_slip_deg &&
        !(*frame->input.body_slip_deg >= 0 && *frame->input.body_slip_deg <= 90))
      __builtin_trap();
    (void)varnell_core::model::session_input_json(frame->input);
  }
  return 0;
}
