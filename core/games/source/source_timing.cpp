/*
 * Turns arrival times into a packet rate and a connection status; the window start, count and rate
 * belong to the caller, so nothing is kept here between calls.
 */
#include "games/source/source_timing.h"

namespace varnell_core::games::source {

void note_rate(std::optional<Instant>& window_start, std::uint64_t& count, double& rate,
               Instant now) {
  if (!window_start) window_start = now;
  ++count;
  // Dividing by the real window length keeps a late arrival from inflating the rate: 90 arrivals
  // over 1.5 s give 60 per second. Without further arrivals the rate keeps its last value.
  const auto window = now - *window_start;
  if (window >= std::chrono::seconds(1)) {
    rate = static_cast<double>(count) / std::chrono::duration<double>(window).count();
    window_start = now;
    count = 0;
  }
}

model::EngineStatus live_status(model::GameId game, std::optional<Instant> last, Instant now) {
  using model::ConnectionState;
  model::EngineStatus status;
  status.source = model::StatusSource::Live;
  status.game = game;
  if (!last) {
    status.state = ConnectionState::WAITING_FOR_GAME;
    status.messageKey = "conn.msg.waitingGame";
    return status;
  }
  const std::uint64_t age = whole_ms_since(*last, now);
  status.lastPacketAgeMs = age;
  const bool fresh = age <= kConnectedMaxAgeMs;
  status.state = fresh ? ConnectionState::CONNECTED : ConnectionState::CONNECTION_LOST;
  status.messageKey = fresh ? "conn.msg.receivingGame" : "conn.msg.lostGame";
  return status;
}

}  // namespace varnell_core::games::source
