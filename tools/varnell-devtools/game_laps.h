#pragma once

#include <cstdint>
#include <vector>

namespace varnell_devtools {

// The laps a game's own lap counter completes, as the demo counts them without a live
// session: a lap ends on the packet whose counter is above the previous packet's; its time
// is the game's last-lap time, listed when the game has one (above 0). A counter that goes
// back (the demo starts a new cycle after ten laps) completes nothing. One thread.
class GameLaps {
 public:
  // True when this packet completed a lap.
  bool update(std::int32_t lap_count, std::int32_t last_lap_ms) {
    const bool completed = seen_ && lap_count > previous_;
    seen_ = true;
    previous_ = lap_count;
    if (!completed) return false;
    ++completed_;
    if (last_lap_ms > 0) times_.push_back(last_lap_ms);
    return true;
  }

  std::uint64_t completed() const { return completed_; }
  const std::vector<std::int32_t>& times() const { return times_; }

 private:
  bool seen_ = false;
  std::int32_t previous_ = 0;
  std::uint64_t completed_ = 0;
  std::vector<std::int32_t> times_;
};

}  // namespace varnell_devtools
