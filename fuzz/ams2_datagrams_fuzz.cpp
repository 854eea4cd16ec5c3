// Automobilista 2 datagram streams through one parser state, each datagram after a pause
// taken from the input, so silences, restarts, duplicates and older packets are reached.
// Every datagram must leave the state bounded: at most one timings packet's records, and
// every map keyed by a 16-bit index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ams2_datagram_stream.h"
#include "games/ams2/ams2_parser.h"

namespace ams2 = varnell_core::games::ams2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ams2::Ams2ParserState state;
  double elapsed_ms = 0;
  for (const auto& datagram : varnell_fuzz::split_timed_datagrams({data, size})) {
    elapsed_ms += datagram.pause_ms;
    const auto frame = ams2::parse_ams2_packet(state, datagram.bytes, elapsed_ms);
    if (frame && frame->standings && frame->standings->size() > ams2::kAms2TimingRecords)
      std::abort();
    if (state.participants.size() > ams2::kAms2TimingRecords || state.seen.size() > 9 ||
        state.driver_name.size() > 65536 || state.lap_change.size() > 65536)
      std::abort();
  }
  return 0;
}
