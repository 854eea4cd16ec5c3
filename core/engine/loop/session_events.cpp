#include <type_traits>
#include <utility>

#include "engine/loop/engine_operations.h"
#include "games/pipeline/setup_items.h"

namespace varnell_core::engine::loop {
namespace {

using session::live::LapCompleted;
using session::live::SessionStarted;
using session::live::TrackIdentified;
using session::live::TrackLearned;

// The setup in force for a lap the game gave none: the "car.setup" text channel's list.
void take_setup(const EngineState& state, session::records::LapSummary& lap) {
  if (lap.setup) return;
  for (const games::TextChannel& channel : state.text_channels) {
    if (channel.first != "car.setup") continue;
    if (!channel.second.empty()) lap.setup = games::pipeline::parse_setup_items(channel.second);
    return;
  }
}

// The engineer's and Max's lap rules answer nothing yet: a lap reaches them here.
void tell_engineer_lap(EngineState& state, const session::records::LapSummary& lap) {
  (void)state;
  (void)lap;
}

}  // namespace

void handle_session_events(EngineState& state, std::vector<session::live::SessionNotice> notices) {
  for (session::live::SessionNotice& notice : notices) {
    bool tracks_changed = false;
    std::visit(
        [&](auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, SessionStarted>) {
            engineer::engineer_reset(state.engineer);
            engineer::max_reset(state.max);
          } else if constexpr (std::is_same_v<T, LapCompleted>) {
            take_setup(state, n.lap);
            tell_engineer_lap(state, n.lap);
          } else if constexpr (std::is_same_v<T, TrackLearned> ||
                               std::is_same_v<T, TrackIdentified>) {
            tracks_changed = true;
          }
        },
        notice);
    state.host->notice({events::Notice::Session{std::move(notice)}});
    if (tracks_changed) publish_tracks(state);
  }
}

}  // namespace varnell_core::engine::loop
