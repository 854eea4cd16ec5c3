/*
 * Runs a datagram in two stages. A receive call decodes it into the kept packet and marks it
 * pending; process() then uses it once to advance the frame. The packet id links one call to the
 * next: it decides whether a packet is used, how much time passed and whether the derived history
 * still applies.
 */
#include "gt7/pipeline/gt7_pipeline.h"

#include "derived/derived_channels.h"
#include "gt7/pipeline/gt7_fill.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_core::gt7::pipeline {

namespace {

using gt7::protocol::decrypt::DecryptFailure;
namespace gt7_flag = gt7::protocol::raw::gt7_flag;

constexpr double kPacketInterval = 1.0 / 60.0;  // s between consecutive packet ids

}  // namespace

std::string_view receive_failure_text(ReceiveFailure failure) {
  switch (failure) {
    case ReceiveFailure::TooShort: return "TooShort";
    case ReceiveFailure::NoLayout: return "NoLayout";
    case ReceiveFailure::DecodeFailed: return "DecodeFailed";
  }
  // Reached only by a value outside the enumeration.
  return "DecodeFailed";
}

Result<Received, ReceiveFailure> Gt7Pipeline::receive(std::span<const std::uint8_t> datagram) {
  // Cleared first, so that after a failure process() cannot run an older packet again.
  pending_ = false;
  auto deciphered = gt7::protocol::decrypt::decrypt_packet(datagram, decrypted_);
  if (!deciphered) {
    return fail(deciphered.error() == DecryptFailure::TooShort ? ReceiveFailure::TooShort
                                                               : ReceiveFailure::NoLayout);
  }
  if (!decode_into_packet(decrypted_.bytes(), decrypted_.type))
    return fail(ReceiveFailure::DecodeFailed);
  pending_ = true;
  return Received{decrypted_.type, decrypted_.exact_size, packet_.packet_id};
}

bool Gt7Pipeline::decode_into_packet(std::span<const std::uint8_t> bytes,
                                     gt7::protocol::raw::PacketType layout) {
  // A whole datagram (nearly every one) is read straight into the kept packet.
  if (gt7::protocol::raw::decode_whole_into(bytes, layout, packet_)) return true;
  // Decodes into a separate result that is moved over only on success, so a failure here does not
  // replace the kept packet.
  auto decoded = gt7::protocol::raw::packet_layout(layout).decode(bytes);
  if (!decoded) return false;
  packet_ = std::move(decoded).value();
  return true;
}

Result<Received, ReceiveFailure> Gt7Pipeline::receive_deciphered(
    std::span<const std::uint8_t> packet, gt7::protocol::raw::PacketType layout) {
  pending_ = false;
  if (!decode_into_packet(packet, layout)) return fail(ReceiveFailure::DecodeFailed);
  pending_ = true;
  return Received{layout, packet.size() == gt7::protocol::raw::packet_size(layout),
                  packet_.packet_id};
}

Step Gt7Pipeline::process(normalized::Frame& frame, const model::EngineSettings& settings) {
  if (!pending_) return {};
  pending_ = false;

  // 64-bit so that a wrap of the 32-bit id is a large jump, not an overflow.
  const std::int64_t step =
      previous_id_ ? static_cast<std::int64_t>(packet_.packet_id) - *previous_id_ : 1;
  // After id 1000, ids 401 to 1000 are dropped, while 400 counts as a jump back and is processed.
  if (step >= -599 && step <= 0) return {StepOutcome::Dropped, 0, false};
  double dt = kPacketInterval;
  // Up to 29 missing packets are bridged: a step of 3 gives 0.05 s.
  if (step >= 1 && step <= 30) {
    dt = static_cast<double>(step) * kPacketInterval;
  } else {
    derived_.reset();  // a gap or a jump back: history no longer applies
  }
  // Set only past the drop check, so a late packet cannot move the reference back.
  previous_id_ = packet_.packet_id;

  frame.t += 1000.0 * dt;
  frame.cap = gt7::protocol::raw::packet_cap(packet_.type);
  const bool driving =
      (packet_.flags & (gt7_flag::kOnTrack | gt7_flag::kPaused | gt7_flag::kLoading)) ==
      gt7_flag::kOnTrack;
  // Must run before the derived channels, which work on the values filled here.
  fill_frame_from_gt7(packet_, frame.v);
  derived::compute_derived_channels(derived_, frame.v, dt, frame.t, settings, driving);
  return {StepOutcome::Processed, dt, driving};
}

void Gt7Pipeline::reset() {
  pending_ = false;
  // With no previous id the next packet counts as step 1, so a new source starting at a lower id
  // is not dropped.
  previous_id_.reset();
  derived_.reset();
}

}  // namespace varnell_core::gt7::pipeline
