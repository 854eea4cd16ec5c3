#pragma once

// The F1 25 wire format: packet ids, the exact size of each accepted packet, the per-car
// blocks and a reader whose every read checks that its bytes lie inside the datagram.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "games/packet_fields.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::f1 {

inline constexpr std::uint16_t kF1PacketFormat = 2025;
inline constexpr std::size_t kF1HeaderSize = 29;

enum class F1PacketId : std::uint8_t {
  Motion = 0,
  Session = 1,
  LapData = 2,
  Event = 3,
  Participants = 4,
  CarSetups = 5,
  CarTelemetry = 6,
  CarStatus = 7,
  CarDamage = 10,
  SessionHistory = 11,
  MotionEx = 13,
};

struct F1PacketKind {
  F1PacketId id;
  std::size_t size;        // the exact datagram length, bytes
  std::size_t car_offset;  // first per-car block; 0 for packets without one
  std::size_t car_stride;  // bytes per car block
};

// Every accepted (id, length) pair; any other id or length is not an F1 25 packet.
inline constexpr std::array<F1PacketKind, 11> kF1PacketKinds = {{
    {F1PacketId::Motion, 1349, 29, 60},
    {F1PacketId::Session, 753, 0, 0},
    {F1PacketId::LapData, 1285, 29, 57},
    {F1PacketId::Event, 45, 0, 0},
    {F1PacketId::Participants, 1284, 30, 57},
    {F1PacketId::CarSetups, 1133, 29, 50},
    {F1PacketId::CarTelemetry, 1352, 29, 60},
    {F1PacketId::CarStatus, 1239, 29, 55},
    {F1PacketId::CarDamage, 1041, 29, 46},
    {F1PacketId::SessionHistory, 1460, 0, 0},
    {F1PacketId::MotionEx, 273, 0, 0},
}};

// The kind of a datagram: format 2025 and an accepted (id, length) pair; none otherwise.
std::optional<F1PacketKind> f1_packet_kind(std::span<const std::uint8_t> datagram);

// Little-endian reads that give none when any byte of the field lies past the end.
using F1Reader = PacketFields;

}  // namespace varnell_core::games::f1
