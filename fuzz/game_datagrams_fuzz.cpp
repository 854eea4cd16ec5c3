// Datagrams of one UDP game as a live source sees them: byte 0 picks the game (F1 25,
// Forza Motorsport, Forza Horizon, Assetto Corsa, Automobilista 2), the rest is a stream of
// datagrams (datagram_stream.h); each passes the game's recogniser and, when accepted,
// parse_udp_packet with one parser state for the whole input, 1/60 s apart.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>

#include "datagram_stream.h"
#include "games/source/game_source.h"

namespace model = varnell_core::model;

namespace source = varnell_core::games::source;
using varnell_core::model::GameId;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::array<GameId, 5> kGames = {GameId::F1, GameId::Forza, GameId::Fh, GameId::Ac,
                                            GameId::Ams2};
  const GameId game = kGames[data[0] % kGames.size()];
  auto parser = source::new_game_parser_state(game);
  if (!parser) __builtin_trap();
  source::Instant now{};
  for (const auto datagram : varnell_fuzz::split_datagrams({data + 1, size - 1})) {
    now += std::chrono::microseconds(16'667);
    if (!source::game_packet_accepted(game, datagram)) continue;
    const auto frame = source::parse_udp_packet(*parser, datagram, now);
    if (!frame) continue;
    for (double v : frame->values)
      if (std::isinf(v)) __builtin_trap();
  }
  return 0;
}
