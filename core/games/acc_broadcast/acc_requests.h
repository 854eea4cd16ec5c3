#pragma once

// What the client sends to Assetto Corsa Competizione's broadcasting interface (UDP on the
// game's PC, 127.0.0.1:9000, protocol version 4), and the message types both sides use.

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnell_core::games::acc_broadcast {

inline constexpr std::uint16_t kAccBroadcastPort = 9000;
inline constexpr std::uint8_t kAccBroadcastProtocolVersion = 4;
inline constexpr std::int32_t kAccRealtimeIntervalMs = 250;
inline constexpr std::string_view kAccDisplayName = "Varnell";
// The game's own default; where the user changes it belongs to the configuration.
inline constexpr std::string_view kAccDefaultConnectionPassword = "wkz";

// The first byte of every message.
enum AccMessageType : std::uint8_t {
  // To the game.
  kAccRegister = 1,
  kAccEntryListRequest = 10,
  kAccTrackDataRequest = 11,
  // From the game.
  kAccRegistrationResult = 1,
  kAccRealtimeUpdate = 2,
  kAccRealtimeCarUpdate = 3,
  kAccEntryList = 4,
  kAccTrackData = 5,
  kAccEntryListCar = 6,
  kAccBroadcastingEvent = 7,
};

// The register-application datagram: type 1, version 4, the display name and connection
// password (UTF-8, each after its 16-bit byte length), the 250 ms update interval and an
// empty command password. 12 + name + password bytes. A text longer than 65535 bytes is
// cut to that length, which the field can hold.
std::vector<std::uint8_t> acc_register_request(std::string_view display_name,
                                               std::string_view connection_password);

// A request of `type` (entry list 10, track data 11) for the connection: 5 bytes.
std::vector<std::uint8_t> acc_request(std::uint8_t type, std::int32_t connection_id);

}  // namespace varnell_core::games::acc_broadcast
