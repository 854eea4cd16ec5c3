// The change counter decides when the engine sends the session event: it has to move in
// exactly the frames in which the snapshot changes, once per such frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "live_session_harness.h"
#include "session/live/snapshot.h"

namespace varnell_test {
namespace {

// The snapshot's JSON with the version left out: what the windows would see change.
std::string shown(const session::live::LiveSession& s) {
  session::records::SessionSnapshot snapshot = session::live::live_session_snapshot(s);
  snapshot.version = 0;
  return session::records::session_snapshot_json(snapshot);
}

// Regression: a sector crossing changed the sectors the snapshot shows without moving the
// counter, so no session event carried it until the lap ended; and a lap's end, which
// changes the laps, the track, the reference and the sectors in one frame, moved it by up
// to four.
TEST(ChangeCounter, MovesOnceInEachFrameThatChangesTheSnapshotAndNeverElse) {
  Harness h;
  constexpr double kLapMs = 20'000;
  int moved = 0, crossings = 0;
  std::string before = shown(h.s);
  for (int lap = 1; lap <= 3; ++lap) {
    h.in.lap_count = lap;
    for (double t = 0; t < kLapMs; t += kFrameMs) {
      h.in.current_lap_ms = t;
      h.in.lap_fraction = t / kLapMs;  // the game's fraction: sectors advance from lap 1 on
      h.place(t / kLapMs);
      const std::size_t sector = h.s.sector_tracker.current_sector();
      const std::uint64_t counter = h.s.change_counter;
      h.frame();
      const std::string after = shown(h.s);
      const std::uint64_t step = h.s.change_counter - counter;
      ASSERT_EQ(step, after != before ? 1u : 0u) << "lap " << lap << " at " << t << " ms:\n"
                                                 << before << "\n"
                                                 << after;
      moved += static_cast<int>(step);
      crossings += h.s.sector_tracker.current_sector() != sector;
      before = after;
    }
    h.in.last_lap_ms = static_cast<std::int32_t>(kLapMs);
  }
  EXPECT_EQ(h.s.laps.size(), 2u);
  EXPECT_GE(crossings, 3 * 2 + 2) << "both boundaries in every lap, and two lap starts";
  EXPECT_GE(moved, crossings);
}

}  // namespace
}  // namespace varnell_test
