#pragma once

// Assetto Corsa's UDP request protocol (port 9996 of the PC that runs the game): the client
// sends a handshake, the game answers with the car, driver and track names, the client
// subscribes, and the game then sends one car-information datagram per physics update.
// The source holds the conversation; this is the datagrams' side. Engine thread; the state
// is the caller's, one per source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "games/game_frame.h"

namespace varnell_core::games::ac {

inline constexpr std::size_t kAcHandshakeAnswerSize = 408;
inline constexpr std::size_t kAcCarInfoSize = 328;
inline constexpr std::size_t kAcLapRecordSize = 212;  // recognised, gives no frame
inline constexpr std::size_t kAcNameUnits = 50;       // UTF-16 units per name field

// The 12-byte requests (identifier 1, version 1, operation), little-endian.
inline constexpr std::array<std::uint8_t, 12> kAcHandshakeRequest = {1, 0, 0, 0, 1, 0,
                                                                     0, 0, 0, 0, 0, 0};
inline constexpr std::array<std::uint8_t, 12> kAcSubscribeRequest = {1, 0, 0, 0, 1, 0,
                                                                     0, 0, 1, 0, 0, 0};

// What the handshake answer told; lives as long as its source and is written only by
// `parse_ac_packet`.
struct AcUdpState {
  std::string car_name;  // the car's folder identifier
  std::string driver_name;
  std::string track_name;    // identifier
  std::string track_config;  // identifier, may be empty
  bool handshake_seen = false;
  // The frames' text channels, made from the names when an answer arrives (naming costs
  // more than the rest of a frame, and the names change only with an answer).
  std::vector<TextChannel> texts;
};

// One datagram of any length and content: a 408-byte handshake answer updates the state
// and gives no frame; a 328-byte car information with 'a' and 328 in its header gives a
// frame; anything else gives nothing and leaves the state as it was.
std::optional<GameFrame> parse_ac_packet(AcUdpState& state, std::span<const std::uint8_t> datagram);

}  // namespace varnell_core::games::ac
