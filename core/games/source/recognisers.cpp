// Which datagrams reach a game's parser, and the parser states of the UDP games.
#include <cmath>
#include <utility>

#include "games/ac/ac_udp.h"
#include "games/ams2/ams2_parser.h"
#include "games/f1/f1_parser.h"
#include "games/packet_fields.h"
#include "games/source/game_source.h"

namespace varnell_core::games::source {
namespace {

// One accepted pairing of a packet id with a whole datagram length. An id with several valid
// lengths has one entry for each.
struct IdSize {
  std::uint8_t id;
  std::size_t size;
};

// F1 25 packet ids with their one length.
constexpr IdSize kF1Packets[] = {{0, 1349}, {1, 753},  {2, 1285},  {3, 45},    {4, 1284}, {5, 1133},
                                 {6, 1352}, {7, 1239}, {10, 1041}, {11, 1460}, {13, 273}};
// Automobilista 2 packet types with their lengths.
constexpr IdSize kAms2Packets[] = {{0, 559},  {0, 556}, {1, 308},  {2, 1136}, {3, 1063},
                                   {3, 1059}, {4, 24},  {7, 1040}, {8, 1164}, {8, 1452}};

// Id and length must match in the same entry: Automobilista 2 type 3 passes with 1,059 bytes but
// not with 1,136, the length of type 2.
bool listed(std::span<const IdSize> table, std::uint8_t id, std::size_t size) {
  for (const IdSize& entry : table)
    if (entry.id == id && entry.size == size) return true;
  return false;
}

// Backs up the length test: the first field must be 0 or 1, and the float at offset 8 must lie
// from 0 up to but not including 30,000. A field that cannot be read fails the check.
bool forza_header_ok(const PacketFields& p) {
  const auto is_race_on = p.get<std::uint32_t>(0);
  const auto timestamp = p.get<float>(8);
  return is_race_on && *is_race_on <= 1 && timestamp && std::isfinite(*timestamp) &&
         *timestamp >= 0 && *timestamp < 30'000;
}

}  // namespace

bool game_packet_accepted(model::GameId game, std::span<const std::uint8_t> datagram) {
  const PacketFields p(datagram);
  const std::size_t n = datagram.size();
  switch (game) {
    case model::GameId::F1:
      // The length test comes first because byte 6 is then indexed directly. An id 3 datagram, for
      // example, must be 45 bytes long.
      return n >= 7 && p.get<std::uint16_t>(0) == 2025 && listed(kF1Packets, datagram[6], n);
    case model::GameId::Forza:
      // The 324-byte form is accepted for Fh as well, so a caller that tries both games decides by
      // its order.
      return (n == 232 || n == 311 || n == 324 || n == 331) && forza_header_ok(p);
    case model::GameId::Fh: return n == 324 && forza_header_ok(p);
    case model::GameId::Ac:
      // Two of the sizes are enough by themselves; the car info size must also start with 'a' and
      // hold 328 at offset 4.
      return n == ac::kAcLapRecordSize || n == ac::kAcHandshakeAnswerSize ||
             (n == ac::kAcCarInfoSize && datagram[0] == 'a' && p.get<std::uint32_t>(4) == 328);
    // The minimum length keeps the index 10 inside the datagram.
    case model::GameId::Ams2: return n >= 12 && listed(kAms2Packets, datagram[10], n);
    default: return false;
  }
}

// Forza and Fh share one state type. Games without a UDP parser give none, which callers must
// check before building a source.
std::optional<GameParserState> new_game_parser_state(model::GameId game) {
  switch (game) {
    case model::GameId::F1: return GameParserState(std::in_place_type<f1::F1State>);
    case model::GameId::Forza:
    case model::GameId::Fh: return GameParserState(std::in_place_type<forza::ForzaLapState>);
    case model::GameId::Ac: return GameParserState(std::in_place_type<ac::AcUdpState>);
    case model::GameId::Ams2: return GameParserState(std::in_place_type<ams2::Ams2ParserState>);
    default: return std::nullopt;
  }
}

// The alternative held by `parser` picks the parser, not the game id. The last `std::get` relies
// on Automobilista 2 being the only one left, so a new alternative needs its branch above it.
std::optional<GameFrame> parse_udp_packet(GameParserState& parser,
                                          std::span<const std::uint8_t> datagram, Instant now) {
  if (auto* f1_state = std::get_if<f1::F1State>(&parser))
    return f1::parse_f1_packet(*f1_state, datagram);
  if (auto* forza_state = std::get_if<forza::ForzaLapState>(&parser))
    return forza::parse_forza_packet(*forza_state, datagram);
  if (auto* ac_state = std::get_if<ac::AcUdpState>(&parser))
    return ac::parse_ac_packet(*ac_state, datagram);
  auto& ams2_state = std::get<ams2::Ams2ParserState>(parser);
  // Set once, before parsing, so the first datagram has an elapsed time of 0 ms even if it yields
  // no frame.
  if (!ams2_state.start) ams2_state.start = now;
  const double elapsed_ms =
      std::chrono::duration<double, std::milli>(now - *ams2_state.start).count();
  return ams2::parse_ams2_packet(ams2_state, datagram, elapsed_ms);
}

}  // namespace varnell_core::games::source
