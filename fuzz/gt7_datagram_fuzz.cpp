// GT7 datagrams through the per-packet pipeline: identification, deciphering, decoding, then
// the id step rule, frame fill and derived channels.
//
// Input: one control byte, then 1-4 datagrams of equal length (the rest split evenly, each
// 0-2048 bytes). Control bits 0-1: the layout a plain datagram is enciphered for; bit 2: the
// datagrams are plain text (the magic is written over their first bytes and they are
// enciphered with the seed at offset 64, so decoding and the frame see fuzzed fields)
// rather than received bytes as they are; bits 3-4: G smoothing; bits 5-6: datagram count
// - 1. A fresh pipeline per input keeps runs reproducible.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace decrypt = varnell_core::gt7::protocol::decrypt;
namespace raw = varnell_core::gt7::protocol::raw;
namespace gt7 = varnell_core::gt7::pipeline;
using varnell_core::model::EngineSettings;
using varnell_core::model::GSmoothing;

namespace {

constexpr std::size_t kMaxDatagram = 2048;

std::vector<std::uint8_t> encipher(std::span<const std::uint8_t> plain, raw::PacketType type) {
  std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
  if (bytes.size() >= 4) raw::store_le<std::uint32_t>(bytes.data(), raw::kGt7Magic);
  std::uint32_t seed = 0;
  if (bytes.size() >= raw::kNonceSeedOffset + 4)
    seed = raw::load_le<std::uint32_t>(bytes.data() + raw::kNonceSeedOffset);
  return decrypt::encrypt_packet(bytes, type, seed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const auto type = raw::kPacketTypes[control & 3];
  const bool plain = (control & 4) != 0;
  const std::size_t count = ((control >> 5) & 3) + 1;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::size_t length = rest.size() / count;
  if (length > kMaxDatagram) return 0;

  EngineSettings settings;
  settings.gSmoothing = static_cast<GSmoothing>((control >> 3) & 3);
  gt7::Gt7Pipeline pipeline;
  varnell_core::normalized::Frame frame;
  for (std::size_t i = 0; i < count; ++i) {
    const auto piece = rest.subspan(i * length, length);
    const std::vector<std::uint8_t> datagram =
        plain ? encipher(piece, type) : std::vector<std::uint8_t>(piece.begin(), piece.end());

    const auto candidates = decrypt::decrypt_candidates(datagram.size());
    if (candidates.count > raw::kPacketTypeCount) __builtin_trap();
    auto received = pipeline.receive(datagram);
    if (!received) {
      (void)gt7::receive_failure_text(received.error());
      if (pipeline.process(frame, settings).outcome != gt7::StepOutcome::NoPacket) __builtin_trap();
      continue;
    }
    if (pipeline.decrypted().bytes().size() != datagram.size()) __builtin_trap();
    if (std::find(candidates.list().begin(), candidates.list().end(), received->type) ==
        candidates.list().end())
      __builtin_trap();
    const double t_before = frame.t;
    const gt7::Step step = pipeline.process(frame, settings);
    if (step.outcome == gt7::StepOutcome::Processed) {
      if (frame.cap != raw::packet_cap(received->type)) __builtin_trap();
      if (!(step.dt > 0) || !(frame.t > t_before)) __builtin_trap();
    }
  }
  return 0;
}
