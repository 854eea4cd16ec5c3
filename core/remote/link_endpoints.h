#pragma once

// What the link needs of the peer-to-peer network, as interfaces: the endpoint it binds (to
// share, or to follow a driver) and an engineer's connection on the driver side. The QUIC
// layer implements them; tests and `varnell-devtools remote fanout` give doubles.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnell_core::remote {

// The application close codes of a link connection and their reasons.
inline constexpr std::uint64_t kCloseSharingStopped = 2;
inline constexpr std::string_view kSharingStoppedReason = "sharing stopped";
inline constexpr std::uint64_t kCloseTooFarBehind = 3;
inline constexpr std::string_view kTooFarBehindReason = "too far behind";

// A bound endpoint. Shared by whoever holds it; freed with the last holder.
class PeerEndpoint {
 public:
  virtual ~PeerEndpoint() = default;
  // Closes every connection of the endpoint and waits until it is shut down: a blocking
  // call, made once, in the background (close_endpoint_in_background).
  virtual void close() = 0;
};

// One admitted engineer's connection, seen from the driver. Any thread.
class EngineerConnection {
 public:
  virtual ~EngineerConnection() = default;
  // Closes the connection with an application code and reason; never waits. Closing a
  // closed connection again has no further effect.
  virtual void close(std::uint64_t code, std::string_view reason) = 0;
  // The connection's path: "direct", "relay" or "connecting" (no path chosen yet).
  virtual std::string path() const = 0;
};

}  // namespace varnell_core::remote
