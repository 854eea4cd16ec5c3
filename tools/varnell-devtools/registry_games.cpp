#include "registry_games.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "derived/derived_channels.h"
#include "games/demo/game_demo.h"
#include "gt7/demo/demo_state.h"
#include "live_path.h"
#include "model/engine_settings.h"
#include "normalized/channel_catalogue.h"
#include "normalized/frame.h"
#include "platform/monotonic_clock.h"
#include "session/live/live_session.h"
#include "track/library/track_library.h"

namespace varnell_devtools {

using namespace varnell_core;

namespace {

constexpr std::size_t kLaps = 2;
// A bound for a demo whose session never completes its laps: 20 minutes of demo time.
constexpr std::uint64_t kMaxRegistrySteps = 20 * 60 * 60;

void mark_finite(std::span<const double> values, std::array<bool, normalized::kChannelCount>& out) {
  for (std::size_t i = 0; i < out.size(); ++i)
    if (std::isfinite(values[i])) out[i] = true;
}

void mark_system(GameChannels& sets) {
  for (std::size_t i = 0; i < sets.channels.size(); ++i)
    if (normalized::channel_def(i).provenance == normalized::ChannelProvenance::System)
      sets.channels[i] = true;
}

GameChannels measure_gt7() {
  GameChannels sets;
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  LivePath live("DEMO Circuit", normalized::FrameSource::Demo);
  std::vector<session::records::SessionNotice> notices;
  for (std::uint64_t step = 0; step < kMaxRegistrySteps && live.session().laps.size() < kLaps;
       ++step) {
    notices.clear();
    if (live.feed(gt7::demo::next_demo_packet(demo), notices) != LivePath::Outcome::Processed)
      continue;
    mark_finite(live.frame().v, sets.channels);
  }
  // GT7's frame fill writes only DIRECT positions, and nothing after it writes one.
  for (std::size_t i = 0; i < sets.channels.size(); ++i)
    sets.direct[i] = sets.channels[i] && normalized::is_direct(i);
  mark_system(sets);
  return sets;
}

// The engine's path for one game frame: the DIRECT positions copied into the working vector,
// the derived channels, live session tracking, then every finite game value written back
// over the vector (a game's own value at a DERIVED position wins).
class GameFramePath {
 public:
  GameFramePath() : session_(session::live::new_live_session(library(), settings_)) {}

  const normalized::Values& feed(const games::GameFrame& frame, double dt) {
    for (std::size_t i = 0; i < work_.size(); ++i)
      if (normalized::is_direct(i)) work_[i] = frame.values[i];
    t_ += 1000 * dt;
    const bool driving = frame.input.on_track && !frame.input.paused && !frame.input.loading;
    derived::compute_derived_channels(derived_, work_, dt, t_, settings_, driving);
    session::live::update_live_session(session_, frame.input, work_, dt, t_, settings_);
    for (std::size_t i = 0; i < work_.size(); ++i)
      if (std::isfinite(frame.values[i])) work_[i] = frame.values[i];
    return work_;
  }

  std::size_t laps() const { return session_.laps.size(); }

 private:
  static track::library::TrackLibrary library() {
    track::library::TrackLibrary library;
    library.set_new_track_name("DEMO Circuit");
    return library;
  }

  model::EngineSettings settings_;
  normalized::Values work_ = normalized::absent_values();
  derived::DerivedState derived_;
  double t_ = 0;  // ms
  session::live::LiveSession session_;
};

// Demo time for the sources that read a clock (ACC's broadcasting client): it moves one step
// per step, so the measurement does not depend on how fast the machine runs it.
class DemoClock final : public platform::MonotonicClock {
 public:
  time_point now() override { return now_; }
  void sleep_for(duration length) override { now_ += length; }
  void step() {
    now_ +=
        std::chrono::duration_cast<duration>(std::chrono::duration<double>(gt7::demo::kDemoStep));
  }

 private:
  time_point now_{};
};

GameChannels measure_game(model::GameId game) {
  GameChannels sets;
  DemoClock clock;
  auto demo = games::demo::start_game_demo(game, clock);
  GameFramePath path;
  for (std::uint64_t step = 0; step < kMaxRegistrySteps && path.laps() < kLaps; ++step) {
    clock.step();
    const auto frames = games::demo::demo_game_tick(demo);
    for (const games::GameFrame& frame : frames) {
      const double dt = gt7::demo::kDemoStep / static_cast<double>(frames.size());
      mark_finite(path.feed(frame, dt), sets.channels);
      for (std::size_t i = 0; i < sets.direct.size(); ++i)
        if (normalized::is_direct(i) && std::isfinite(frame.values[i])) sets.direct[i] = true;
      // Text channels travel beside the values.
      for (const auto& [id, text] : frame.meta) {
        const auto position = normalized::find_channel(id);
        if (!position || text.empty()) continue;
        sets.channels[*position] = true;
        if (normalized::is_direct(*position)) sets.direct[*position] = true;
      }
    }
  }
  mark_system(sets);
  return sets;
}

}  // namespace

GameChannels measure_game_channels(model::GameId game) {
  return game == model::GameId::Gt7 ? measure_gt7() : measure_game(game);
}

}  // namespace varnell_devtools
