// The shared-memory source: maps open or none, reopened at most once a second, closed
// after 10 s without a frame or when an object shrank under the mapping.
#include "games/source/game_source.h"
#include "games/source/source_timing.h"

namespace varnell_core::games::source {

SharedMemoryGameSource shared_memory_source(model::GameId game,
                                            std::optional<SharedMemoryMaps> maps,
                                            const SourceEnvironment& env) {
  SharedMemoryGameSource source;
  source.game = game;
  source.maps = std::move(maps);
  source.env = env;
  source.reopen_at = env.clock->now() + kReopenInterval;
  return source;
}

std::vector<GameFrame> poll_shared_memory_source(SharedMemoryGameSource& source) {
  const Instant now = source.env.clock->now();
  if (!source.maps) {
    if (now < source.reopen_at) return {};
    source.maps = open_shared_memory_maps(source.game, source.env);
    source.reopen_at = now + kReopenInterval;
    if (!source.maps) return {};
  }
  // On this system an object can shrink under the mapping; reading it would fault.
  if (!shared_memory_maps_intact(*source.maps)) {
    source.maps.reset();
    source.reopen_at = now + kReopenInterval;
    return {};
  }
  auto frame = read_shared_memory_maps(*source.maps, now);
  if (frame) {
    ++source.frames;
    source.last_frame = now;
    note_rate(source.rate_window_start, source.rate_window_count, source.rate, now);
    std::vector<GameFrame> frames;
    frames.push_back(std::move(*frame));
    return frames;
  }
  if (source.last_frame && whole_ms_since(*source.last_frame, now) > kShmCloseAfterMs)
    source.maps.reset();
  return {};
}

model::EngineStatus shm_source_status(const SharedMemoryGameSource& source) {
  auto status = live_status(source.game, source.last_frame, source.env.clock->now());
  status.packetsReceived = source.frames;
  status.packetRate = source.rate;
  return status;
}

}  // namespace varnell_core::games::source
