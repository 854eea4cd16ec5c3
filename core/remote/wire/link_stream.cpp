/*
 * Gives each kind of stream fault its error text; the byte count appears just for an early finish,
 * and the peer's code for a reset or a stop.
 */
#include "remote/wire/link_stream.h"

namespace varnell_core::remote::wire {

std::string stream_fault_text(const StreamFault& fault, std::size_t piece_read) {
  switch (fault.end) {
    case StreamEnd::Finished:
      return "stream finished early (" + std::to_string(piece_read) + " bytes read)";
    case StreamEnd::Reset: return "stream reset by peer: error " + std::to_string(fault.code);
    case StreamEnd::Stopped: return "sending stopped by peer: error " + std::to_string(fault.code);
    case StreamEnd::ConnectionLost: return "connection lost";
    case StreamEnd::Closed: return "closed stream";
    case StreamEnd::ZeroRttRejected: return "0-RTT rejected";
  }
  // Reached just for a value outside the enum, as every case above returns.
  return "connection lost";
}

}  // namespace varnell_core::remote::wire
