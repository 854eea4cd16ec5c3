#pragma once

// Demo mode of the nine games other than GT7: each 1/60 s step moves the shared demo car,
// has the game's demo writer produce what the game would deliver (datagrams or memory
// pages) and runs it through that game's own parser, so demo frames take the whole parsing
// road. Engine thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "games/ac/ac_udp.h"
#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/ams2/ams2_state.h"
#include "games/demo_car/demo_step.h"
#include "games/f1/f1_state.h"
#include "games/forza/forza_packet.h"
#include "games/game_frame.h"
#include "games/iracing/iracing_position.h"
#include "model/game_id.h"
#include "platform/monotonic_clock.h"

namespace varnell_core::games::demo {

struct GameDemoState {
  model::GameId game = model::GameId::Gt7;
  demo_car::DemoStepper stepper;  // the demo circuit (layout C) and car; counts the steps
  f1::F1State f1;
  forza::ForzaLapState forza;
  ams2::Ams2ParserState ams2;
  std::optional<double> ams2_first_ms;  // the demo time of the state's first datagram
  ac::AcUdpState ac;                    // already holding the demo names
  std::unique_ptr<acc_broadcast::AccBroadcastClient> acc;  // already holding the demo session
  iracing::IracingPositionEstimator iracing;

  std::uint32_t step() const { return stepper.step(); }
};

// What one step wrote, in the form `decode` reads: a UDP game's datagrams in sending order,
// or a shared-memory game's pages by name ("physics", "graphics", "static"; "block";
// "memory"). For ACC also the frame before the broadcasting merge.
struct DemoWrites {
  std::vector<std::vector<std::uint8_t>> datagrams;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pages;
  std::optional<GameFrame> before_merge;
};

// The ACC demo client reads `clock` (its messages then stay fresh); no socket is opened.
GameDemoState start_game_demo(model::GameId game,
                              platform::MonotonicClock& clock = platform::steady_clock());

// One step's frames in the order the parser produced them; none for GT7.
std::vector<GameFrame> demo_game_tick(GameDemoState& state, DemoWrites* writes = nullptr);

// The answer to AC's handshake that the demo parsed at its start.
std::vector<std::uint8_t> demo_ac_handshake_answer();

}  // namespace varnell_core::games::demo
