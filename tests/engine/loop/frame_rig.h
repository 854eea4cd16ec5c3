#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine_rig.h"
#include "games/game_frame.h"
#include "gt7/protocol/raw/gt7_packet.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_core::engine::loop {

using gt7::protocol::raw::Gt7Packet;
using gt7::protocol::raw::PacketType;

// A GT7 packet of one layout, the car on track.
inline Gt7Packet gt7_packet(std::int32_t id, PacketType type = PacketType::A,
                            std::int32_t car_code = 0) {
  Gt7Packet p;
  p.packet_id = id;
  p.type = type;
  p.car_code = car_code;
  p.flags = gt7::protocol::raw::gt7_flag::kOnTrack;
  if (type != PacketType::A) p.b.emplace();
  if (type == PacketType::Tilde) p.tilde.emplace();
  if (type == PacketType::C) p.c.emplace();
  return p;
}

// A game frame on track without timing age.
inline games::GameFrame game_frame(std::int32_t car_code = 7) {
  games::GameFrame frame;
  frame.input.on_track = true;
  frame.input.car_code = car_code;
  return frame;
}

// A rig whose frames are handed to the frame path directly, as a source of `kind` would.
struct FrameRig : Rig {
  explicit FrameRig(model::StatusSource kind = model::StatusSource::Live,
                    model::GameId game = model::GameId::Gt7,
                    std::optional<std::filesystem::path> data_dir = std::nullopt)
      : Rig(std::move(data_dir)) {
    s().slot.kind = kind;
    s().game = game;
    host->clear();
  }
  // One deciphered packet through the frame path; false when it did not decode.
  bool gt7(const Gt7Packet& packet, bool publish = true) {
    const auto bytes = gt7::protocol::raw::encode_demo_packet(packet);
    if (!s().gt7.receive_deciphered(bytes, packet.type)) return false;
    process_gt7_frame(s(), publish);
    return true;
  }
  void game(const games::GameFrame& frame, double ms, bool publish = true) {
    process_game_frame(s(), frame, publish, ms);
  }
  double t() const { return state->frame.t; }
  std::size_t count(EventKind kind) const { return host->count(kind); }
  // The notices of one kind ("packetDetected"), as JSON lines.
  std::vector<std::string> notices_of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& line : notices())
      if (line.find("\"kind\":\"" + kind + "\"") != std::string::npos) out.push_back(line);
    return out;
  }
};

}  // namespace varnell_core::engine::loop
