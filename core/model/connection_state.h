#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnell_core::model {

// The state of the active source. The index is the value of the channel `connection.state`;
// JSON writes the text.
enum class ConnectionState : std::uint8_t {
  DISCONNECTED = 0,
  CONNECTING = 1,
  WAITING_FOR_GAME = 2,
  CONNECTED = 3,
  DECRYPTION_ERROR = 4,
  UDP_PORT_BUSY = 5,
  CONNECTION_LOST = 6,
  PACKETS_RECEIVED = 7,
};

inline constexpr std::array<std::string_view, 8> kConnectionStateTexts = {
    "DISCONNECTED",     "CONNECTING",    "WAITING_FOR_GAME", "CONNECTED",
    "DECRYPTION_ERROR", "UDP_PORT_BUSY", "CONNECTION_LOST",  "PACKETS_RECEIVED"};

constexpr std::string_view connection_state_text(ConnectionState state) {
  return kConnectionStateTexts[static_cast<std::size_t>(state)];
}

// The value of the channel `connection.state`.
constexpr double connection_state_value(ConnectionState state) {
  return static_cast<double>(static_cast<std::uint8_t>(state));
}

}  // namespace varnell_core::model
