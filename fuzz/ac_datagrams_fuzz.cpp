// Assetto Corsa UDP datagrams (handshake answers, car information, lap records, anything)
// through one state, in order, as the UDP source hands them over.
//
// Input: datagrams, each a 2-byte little-endian length and its bytes (datagram_stream.h).
// Besides no crash and no read past a datagram: only a 328-byte datagram gives a frame, a
// frame never holds an infinite value, its lap fraction lies in 0..1 and its texts are
// the (at most four) texts of the last handshake answer.
#include <cmath>
#include <cstdint>
#include <span>

#include "datagram_stream.h"
#include "games/ac/ac_udp.h"
#include "model/session_input_json.h"

namespace model = varnell_core::model;

namespace ac = varnell_core::games::ac;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ac::AcUdpState state;
  for (const auto datagram : varnell_fuzz::split_datagrams({data, size})) {
    const auto frame = ac::parse_ac_packet(state, datagram);
    if (!frame) continue;
    if (datagram.size() != ac::kAcCarInfoSize || frame->meta.size() > 4) __builtin_trap();
    if (frame->meta != state.texts || (!state.handshake_seen && !frame->meta.empty()))
      __builtin_trap();
    for (double v : frame->values)
      if (std::isinf(v)) __builtin_trap();
    const auto& fraction = frame->input.lap_fraction;
    if (fraction && !(*fraction >= 0 && *fraction <= 1)) __builtin_trap();
    (void)varnell_core::model::session_input_json(frame->input);
  }
  return 0;
}
