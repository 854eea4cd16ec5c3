#pragma once

// Hand-made Automobilista 2 datagrams for the parser tests: a zeroed packet of a type's size
// with its header, setters by offset, and the lookups of a frame's channels and texts.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "games/ams2/ams2_parser.h"
#include "games/ams2/ams2_wire.h"
#include "gt7/protocol/raw/byte_order.h"
#include "normalized/channel_ids.h"

namespace varnell_test::ams2 {

using varnell_core::games::ams2::Ams2PacketType;

inline std::size_t size_of(Ams2PacketType type) {
  namespace a = varnell_core::games::ams2;
  switch (type) {
    case Ams2PacketType::Telemetry: return a::kAms2TelemetrySize;
    case Ams2PacketType::RaceDefinition: return a::kAms2RaceDefinitionSize;
    case Ams2PacketType::Participants: return a::kAms2ParticipantsSize;
    case Ams2PacketType::Timings: return a::kAms2TimingsSize;
    case Ams2PacketType::GameState: return a::kAms2GameStateSize;
    case Ams2PacketType::TimeStats: return a::kAms2TimeStatsSize;
    case Ams2PacketType::VehicleNames: return a::kAms2VehicleNamesSize;
  }
  return 0;
}

class Packet {
 public:
  // Packet number `number`, category number `category` (the packet number when 0).
  Packet(Ams2PacketType type, std::uint32_t number, std::uint32_t category = 0)
      : bytes_(size_of(type), 0) {
    put<std::uint32_t>(0, number);
    put<std::uint32_t>(4, category ? category : number);
    put<std::uint8_t>(8, 1).put<std::uint8_t>(9, 1);
    put<std::uint8_t>(10, static_cast<std::uint8_t>(type)).put<std::uint8_t>(11, 2);
  }
  template <class T>
  Packet& put(std::size_t offset, T value) {
    varnell_core::gt7::protocol::raw::store_le<T>(bytes_.data() + offset, value);
    return *this;
  }
  Packet& text(std::size_t offset, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
      bytes_[offset + i] = static_cast<std::uint8_t>(value[i]);
    return *this;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  operator std::span<const std::uint8_t>() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One participant record of a timings packet.
struct Record {
  std::int16_t participant = 0;
  std::uint8_t position = 0;  // race position; the record is active
  std::uint8_t lap = 1;
  std::uint16_t distance = 0;
  std::uint16_t vehicle = 0;
  std::uint8_t pit_mode = 0;
  float lap_time_s = 0;
};

inline constexpr std::uint32_t kStamp = 5;

// A timings packet with the records, local participant `local`, and the split times.
inline Packet timings(std::uint32_t number, const std::vector<Record>& records,
                      std::int16_t local = 0, float ahead = 0.9F, float behind = 0.6F,
                      std::uint32_t stamp = kStamp) {
  Packet p(Ams2PacketType::Timings, number);
  p.put<std::int8_t>(12, static_cast<std::int8_t>(records.size()));
  p.put<std::uint32_t>(13, stamp).put<float>(17, 600.0F).put<float>(21, ahead);
  p.put<float>(25, behind).put<std::int16_t>(1057, local);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::size_t at = 33 + 32 * r;
    const Record& rec = records[r];
    p.put<std::uint16_t>(at + 12, rec.distance);
    p.put<std::uint8_t>(at + 14, static_cast<std::uint8_t>(0x80 | rec.position));
    p.put<std::uint8_t>(at + 17, rec.pit_mode).put<std::uint16_t>(at + 18, rec.vehicle);
    p.put<std::uint8_t>(at + 21, rec.lap).put<float>(at + 22, rec.lap_time_s);
    p.put<std::int16_t>(at + 30, rec.participant);
  }
  return p;
}

// A game-state packet with byte 14 = `state`.
inline Packet game_state(std::uint32_t number, std::uint8_t state) {
  Packet p(Ams2PacketType::GameState, number);
  p.put<std::uint8_t>(14, state).put<std::int8_t>(15, 21).put<std::int8_t>(16, 30);
  return p;
}

// A race definition with the translated location and variation and the track length.
inline Packet race_definition(std::uint32_t number, std::string_view location,
                              std::string_view variation, float length = 4000) {
  Packet p(Ams2PacketType::RaceDefinition, number);
  p.put<float>(44, length).text(176, location).text(240, variation);
  return p;
}

// A vehicle-names packet with one entry.
inline Packet vehicle_names(std::uint32_t number, std::int16_t index, std::string_view name) {
  Packet p(Ams2PacketType::VehicleNames, number);
  p.put<std::int16_t>(12, index).text(20, name);
  for (std::size_t k = 1; k < 16; ++k) p.put<std::int16_t>(12 + 72 * k, -1);
  return p;
}

// A time-statistics packet with (participant, fastest s, last s) records; the other
// records name participant -1.
struct Stat {
  std::int16_t participant = 0;
  float fastest_s = 0;
  float last_s = 0;
};
inline Packet time_stats(std::uint32_t number, const std::vector<Stat>& stats,
                         std::uint32_t stamp = kStamp) {
  Packet p(Ams2PacketType::TimeStats, number);
  p.put<std::uint32_t>(12, stamp);
  for (std::size_t k = 0; k < 32; ++k) p.put<std::int16_t>(44 + 32 * k, -1);
  for (std::size_t k = 0; k < stats.size(); ++k) {
    p.put<float>(16 + 32 * k, stats[k].fastest_s).put<float>(20 + 32 * k, stats[k].last_s);
    p.put<std::int16_t>(44 + 32 * k, stats[k].participant);
  }
  return p;
}

// A participants packet naming participants 0, 1, ... in order.
inline Packet participants(std::uint32_t number, const std::vector<std::string_view>& names,
                           std::uint32_t stamp = kStamp) {
  Packet p(Ams2PacketType::Participants, number);
  p.put<std::uint32_t>(12, stamp);
  for (std::size_t k = 0; k < 16; ++k) {
    if (k < names.size()) p.text(16 + 64 * k, names[k]);
    p.put<std::int16_t>(1104 + 2 * k, k < names.size() ? static_cast<std::int16_t>(k) : -1);
  }
  return p;
}

// A telemetry packet viewing list position `viewed`.
inline Packet telemetry(std::uint32_t number, std::int8_t viewed = 0) {
  Packet p(Ams2PacketType::Telemetry, number);
  p.put<std::int8_t>(12, viewed);
  return p;
}

// The value of a channel id in a frame.
inline double value(const varnell_core::games::GameFrame& frame, std::string_view id) {
  return frame.values[*varnell_core::normalized::find_channel(id)];
}

// Every text of a text channel, in order.
inline std::vector<std::string> meta_all(const varnell_core::games::GameFrame& frame,
                                         std::string_view id) {
  std::vector<std::string> out;
  for (const auto& [key, text] : frame.meta)
    if (key == id) out.push_back(text);
  return out;
}

// The first text of a text channel, or nullptr.
inline const std::string* meta(const varnell_core::games::GameFrame& frame, std::string_view id) {
  for (const auto& [key, text] : frame.meta)
    if (key == id) return &text;
  return nullptr;
}

}  // namespace varnell_test::ams2
