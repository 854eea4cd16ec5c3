#pragma once

// How a join can fail, as the voice library reports it, and the reason the bot appends to
// "failed to join voice channel: ".

#include <cstdint>
#include <string_view>

namespace varnell_discord::voice {

enum class JoinError : std::uint8_t {
  Dropped,           // the request was cancelled or dropped (a newer join, a leave)
  NoGateway,         // no gateway connection to send the request through
  NoCall,            // no call exists for the request
  GatewayTimedOut,   // Discord did not answer op 4 within the gateway time-out
  ConnectionFailed,  // the voice connection was not established
  ClosedChannel,     // the gateway connection's command channel was closed
};

inline constexpr std::string_view kJoinFailedPrefix = "failed to join voice channel: ";

constexpr std::string_view join_error_reason(JoinError error) {
  switch (error) {
    case JoinError::Dropped: return "request was cancelled/dropped";
    case JoinError::NoGateway: return "no gateway destination";
    case JoinError::NoCall: return "tried to leave a non-existent call";
    case JoinError::GatewayTimedOut: return "gateway response from Discord timed out";
    case JoinError::ConnectionFailed: return "establishing connection failed";
    case JoinError::ClosedChannel: break;
  }
  return "tried sending over a closed channel";
}

}  // namespace varnell_discord::voice
