#pragma once

// The per-datagram path of GT7 telemetry: decipher -> decode, then (after the link has
// booked the outcome) the packet-id step rule -> frame fill -> derived channels. Live and
// demo datagrams both go through it. Owned by the engine thread; holds the derived-channel
// memory and the previous packet id.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "derived/derived_channels.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/gt7_packet.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"

namespace varnell_core::gt7::pipeline {

// Why a datagram was not accepted. The link counts all three as decrypt errors.
enum class ReceiveFailure : std::uint8_t { TooShort, NoLayout, DecodeFailed };

// "TooShort", "NoLayout" or "DecodeFailed".
std::string_view receive_failure_text(ReceiveFailure failure);

// What deciphering and decoding found, for the link's books.
struct Received {
  gt7::protocol::raw::PacketType type = gt7::protocol::raw::PacketType::A;
  bool exact_size = false;  // the datagram had exactly the layout's size
  std::int32_t packet_id = 0;
};

enum class StepOutcome : std::uint8_t {
  Processed,  // the frame was advanced, filled and derived
  Dropped,    // a repeated or slightly older packet (id step -599..0): nothing touched
  NoPacket,   // nothing received since the last process() call
};

struct Step {
  StepOutcome outcome = StepOutcome::NoPacket;
  double dt = 0;         // s, when processed
  bool driving = false;  // on track, neither paused nor loading
};

class Gt7Pipeline {
 public:
  // Deciphers and decodes one datagram (never modified). On success the packet waits for
  // process(); on failure any waiting packet is discarded.
  Result<Received, ReceiveFailure> receive(std::span<const std::uint8_t> datagram);

  // The same for a packet already deciphered, of a known layout (a recording's sample):
  // decoded by that layout, then it waits for process(). Fails with DecodeFailed when the
  // bytes are short of the layout's fields. `decrypted()` is left as it was.
  Result<Received, ReceiveFailure> receive_deciphered(std::span<const std::uint8_t> packet,
                                                      gt7::protocol::raw::PacketType layout);

  // Runs the waiting packet into `frame`: the packet-id step decides dt (step 1-30: step/60 s;
  // any other step outside -599..0 resets the derived memory and uses 1/60 s), then the
  // frame clock advances by 1000 * dt, `cap` becomes the layout's, the GT7 channels are
  // filled and the derived channels computed with `settings`.
  Step process(normalized::Frame& frame, const model::EngineSettings& settings);

  // The last packet decoded successfully (kept for comparisons and `packet_text`); the last
  // datagram deciphered.
  const gt7::protocol::raw::Gt7Packet& packet() const { return packet_; }
  const gt7::protocol::decrypt::DecryptedPacket& decrypted() const { return decrypted_; }
  const derived::DerivedState& derived_state() const { return derived_; }

  // A new source: forget the previous packet id and empty the derived memory.
  void reset();

 private:
  // Decodes `bytes` of `layout` into packet_; false, packet_ kept, when they are too short.
  bool decode_into_packet(std::span<const std::uint8_t> bytes,
                          gt7::protocol::raw::PacketType layout);

  gt7::protocol::decrypt::DecryptedPacket decrypted_;
  gt7::protocol::raw::Gt7Packet packet_;
  bool pending_ = false;
  std::optional<std::int32_t> previous_id_;
  derived::DerivedState derived_;
};

}  // namespace varnell_core::gt7::pipeline
