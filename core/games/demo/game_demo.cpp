/*
 * Runs a demo of a game by encoding one step of the demo car as that game's datagrams or memory
 * pages and passing them through the parsing functions. start_game_demo must come first, since it
 * prepares parser state that the ticks rely on. Each demo_game_tick then advances the stepper by
 * one step, picks the branch of the chosen game and returns the frames, which may be none. Parser
 * memory lives in GameDemoState and carries over from tick to tick, so one state serves one run,
 * in order. With `writes` given, the raw bytes are handed out as well.
 */
#include "games/demo/game_demo.h"

#include <array>
#include <cmath>
#include <string_view>

#include "games/ac/demo/ac_demo_packets.h"
#include "games/acc/acc_memory.h"
#include "games/acc/demo/acc_demo_pages.h"
#include "games/acc_broadcast/demo/acc_demo_messages.h"
#include "games/acevo/acevo_memory.h"
#include "games/acevo/demo/acevo_demo_pages.h"
#include "games/ams2/ams2_parser.h"
#include "games/ams2/demo/ams2_demo_packets.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/f1/f1_parser.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "games/iracing/demo/iracing_demo_memory.h"
#include "games/iracing/iracing_frame.h"
#include "games/iracing/iracing_memory.h"
#include "games/iracing/iracing_session_info.h"
#include "games/lmu/demo/lmu_demo_block.h"
#include "games/lmu/lmu_memory.h"

namespace varnell_core::games::demo {
namespace {

// The order matters: entry i becomes car index i + 1, so the focused car 4 is the fourth name, the
// demo driver.
constexpr std::array<std::string_view, 6> kAccLastNames = {"Costa",       "Lindqvist", "Moreau",
                                                           "Demo Driver", "Tanaka",    "Rossi"};
constexpr std::int32_t kAccConnectionId = 1;
constexpr std::int32_t kAccTrackLengthM = 4'000;
constexpr std::uint8_t kAccRaceSession = 10;
constexpr std::int32_t kAccFocusedCar = 4;

// Hands the client encoded messages directly, so that before the first tick it has been given the
// track, the session, the focused car and the six drivers. The car positions follow with every
// tick from feed_acc_car_updates.
std::unique_ptr<acc_broadcast::AccBroadcastClient> demo_acc_client(
    platform::MonotonicClock& clock) {
  acc_broadcast::AccBroadcastOptions options;
  options.clock = &clock;
  auto client = std::make_unique<acc_broadcast::AccBroadcastClient>(std::move(options));
  using namespace acc_broadcast;
  using namespace acc_broadcast::demo;
  handle_acc_broadcast_message(*client, encode_demo_acc_registration_result(kAccConnectionId));
  handle_acc_broadcast_message(*client, encode_demo_acc_track_data(kAccTrackLengthM));
  handle_acc_broadcast_message(
      *client, encode_demo_acc_realtime_update(kAccRaceSession, kAccFocusedCar, 0, 0));
  for (std::size_t i = 0; i < kAccLastNames.size(); ++i)
    handle_acc_broadcast_message(
        *client,
        encode_demo_acc_entry_car(static_cast<std::uint16_t>(i + 1),
                                  static_cast<std::int32_t>(i + 10), "", kAccLastNames[i]));
  return client;
}

// The six cars follow the demo car, 2 % of a lap apart.
void feed_acc_car_updates(acc_broadcast::AccBroadcastClient& client,
                          const demo_car::DemoStep& step) {
  // The lower limit of 1 m keeps a lap length of 0 from dividing by zero.
  const double lap_fraction = step.lap_distance_m / std::max(step.lap_length_m, 1.0);
  for (std::uint16_t j = 0; j < 6; ++j) {
    acc_broadcast::demo::DemoAccCar car;
    car.car_index = static_cast<std::uint16_t>(j + 1);
    car.position = static_cast<std::uint16_t>(j + 1);
    car.laps = 3;
    // Taking off the floor leaves a fraction from 0 up to 1 across the start line. With the demo
    // car at 0.03, car j = 4 gets 0.03 + 1 - 0.08 = 0.95, near the end of the lap, and j = 0 gets
    // 1.03 - 1 = 0.03.
    const float spline = static_cast<float>(lap_fraction) + 1.0F - 0.02F * static_cast<float>(j);
    car.spline_position = spline - std::floor(spline);
    car.speed_kmh = 180;
    car.best_lap_ms = 138'000 + 250 * j;
    acc_broadcast::handle_acc_broadcast_message(
        client, acc_broadcast::demo::encode_demo_acc_car_update(car));
  }
}

// Parses the datagrams in the order given, as parsers with state build on the earlier ones. A
// datagram that yields no frame adds nothing to `frames`, though it may have updated that state.
template <class Parse>
void run_datagrams(std::vector<std::vector<std::uint8_t>> datagrams, DemoWrites* writes,
                   std::vector<GameFrame>& frames, Parse&& parse) {
  for (const auto& d : datagrams)
    if (auto frame = parse(d)) frames.push_back(std::move(*frame));
  // Moved only after the loop, which still reads them.
  if (writes) writes->datagrams = std::move(datagrams);
}

// Stores a copy, because the caller goes on to parse the same bytes.
void keep_page(DemoWrites* writes, std::string name, const std::vector<std::uint8_t>& bytes) {
  if (writes) writes->pages.emplace_back(std::move(name), bytes);
}

// An image that cannot be read as a snapshot gives no frame and leaves the position estimate as it
// was. Otherwise the frame is parsed first, and the estimator then works on it with what
// state.iracing holds from earlier ticks.
std::optional<GameFrame> iracing_frame(GameDemoState& state,
                                       const std::vector<std::uint8_t>& image) {
  const auto snapshot = iracing::read_iracing_snapshot(image);
  if (!snapshot) return std::nullopt;
  const auto info = iracing::parse_iracing_session_info(snapshot->session_info);
  GameFrame frame = iracing::parse_iracing_memory(snapshot->vars, snapshot->buffer, info);
  iracing::estimate_iracing_position(state.iracing, snapshot->vars, snapshot->buffer, frame);
  return frame;
}

}  // namespace

std::vector<std::uint8_t> demo_ac_handshake_answer() {
  return ac::demo::encode_demo_ac_handshake("ks_mazda_mx5_cup", "Demo Driver", "magione", "");
}

// Prepares the Assetto Corsa, ACC and iRacing state whatever the game is. demo_game_tick
// dereferences state.acc without a check and depends on this.
GameDemoState start_game_demo(model::GameId game, platform::MonotonicClock& clock) {
  GameDemoState state;
  (void)ac::parse_ac_packet(state.ac, demo_ac_handshake_answer());
  state.acc = demo_acc_client(clock);
  // iRacing's position is dead-reckoned from a start-line crossing, which a real car makes
  // from the grid; the demo car begins its first lap on the line, so the estimator first
  // sees it waiting there (lap fraction 1 at session time 0) and lap 1 carries positions.
  (void)iracing::step_iracing_position(state.iracing, 0, 0, 0, 0, 1, true);
  state.game = game;
  return state;
}

std::vector<GameFrame> demo_game_tick(GameDemoState& state, DemoWrites* writes) {
  // Steps on for every game, including one whose branch makes no frame.
  const demo_car::DemoStep step = state.stepper.next();
  std::vector<GameFrame> frames;
  switch (state.game) {
    case model::GameId::F1:
      run_datagrams(f1::demo::encode_demo_f1_packets(step), writes, frames,
                    [&](const auto& d) { return f1::parse_f1_packet(state.f1, d); });
      break;
    case model::GameId::Forza:
    case model::GameId::Fh:
      // The two games differ only in the encoder; both go through the same parser and state.forza.
      run_datagrams(state.game == model::GameId::Forza ? forza::demo::encode_demo_forza_packet(step)
                                                       : forza::demo::encode_demo_fh_packet(step),
                    writes, frames,
                    [&](const auto& d) { return forza::parse_forza_packet(state.forza, d); });
      break;
    case model::GameId::Ac:
      run_datagrams(ac::demo::encode_demo_ac_packet(step), writes, frames,
                    [&](const auto& d) { return ac::parse_ac_packet(state.ac, d); });
      break;
    case model::GameId::Ams2: {
      // The parser wants milliseconds since its own start, so the first tick becomes 0: steps at
      // 100 and 117 ms are passed as 0 and 17. All datagrams of one step share the same time.
      if (!state.ams2_first_ms) state.ams2_first_ms = step.elapsed_ms;
      const double elapsed = step.elapsed_ms - *state.ams2_first_ms;
      run_datagrams(ams2::demo::encode_demo_ams2_packets(step), writes, frames,
                    [&](const auto& d) { return ams2::parse_ams2_packet(state.ams2, d, elapsed); });
      break;
    }
    case model::GameId::Acc: {
      const auto pages = acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, step);
      keep_page(writes, "physics", pages.physics);
      keep_page(writes, "graphics", pages.graphics);
      keep_page(writes, "static", pages.static_page);
      GameFrame frame = acc::parse_acc_memory(acc::AcLayout::Acc, pages.physics, pages.graphics,
                                              pages.static_page);
      // Copied here because apply_acc_broadcast changes the frame below.
      if (writes) writes->before_merge = frame;
      // The car updates go in before the merge, so that it works with this step's positions and
      // not the last one's.
      feed_acc_car_updates(*state.acc, step);
      acc_broadcast::apply_acc_broadcast(*state.acc, frame);
      frames.push_back(std::move(frame));
      break;
    }
    case model::GameId::AcEvo: {
      const auto pages = acevo::demo::build_demo_acevo_pages(step);
      keep_page(writes, "physics", pages.physics);
      keep_page(writes, "graphics", pages.graphics);
      keep_page(writes, "static", pages.static_page);
      frames.push_back(acevo::parse_acevo_memory(pages.physics, pages.graphics, pages.static_page));
      break;
    }
    case model::GameId::Lmu: {
      const auto block = lmu::demo::build_demo_lmu_block(step);
      keep_page(writes, "block", block);
      // A block that read_lmu_block refuses gives no frame, yet its bytes are already in `writes`.
      if (auto record = lmu::read_lmu_block(block))
        frames.push_back(lmu::parse_lmu_memory(std::move(*record)));
      break;
    }
    case model::GameId::IRacing: {
      const auto image = iracing::demo::build_demo_iracing_memory(step);
      keep_page(writes, "memory", image);
      if (auto frame = iracing_frame(state, image)) frames.push_back(std::move(*frame));
      break;
    }
    // Has no encoder here, so the result stays empty.
    case model::GameId::Gt7: break;
  }
  return frames;
}

}  // namespace varnell_core::games::demo
