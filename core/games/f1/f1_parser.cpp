/*
 * Takes one datagram through a fixed sequence: identify the packet kind, reset on a new session,
 * prepare the car slots and player index, run the matching handler, then decide whether to build a
 * frame. The handlers depend on that preparation, and the frame decision reads state they have
 * just updated.
 */
#include "games/f1/f1_parser.h"

#include <algorithm>
#include <limits>

#include "games/f1/f1_handlers.h"
#include "games/f1/f1_wire.h"

namespace varnell_core::games::f1 {

std::optional<GameFrame> parse_f1_packet(F1State& state, std::span<const std::uint8_t> datagram) {
  const auto kind = f1_packet_kind(datagram);
  if (!kind) return std::nullopt;
  const F1Reader packet(datagram);

  // A new session: nothing of the previous one (names, setup, compounds, best laps) stays.
  if (const auto uid = packet.get<std::uint64_t>(7); uid && *uid != state.session_uid) {
    // Clears the car slots and the UID too, so the UID is stored afterwards and the slots are
    // recreated below.
    state = F1State{};
    state.session_uid = *uid;
  }
  if (state.cars.size() != kF1Cars) state.cars.assign(kF1Cars, F1Car{});
  // Handlers use this index unchecked, so 255 becomes 21; a missing byte keeps the previous index.
  if (const auto index = packet.get<std::uint8_t>(27))
    state.player_car_index = std::min<std::uint64_t>(*index, kF1Cars - 1);

  switch (kind->id) {
    case F1PacketId::Motion: handle_motion(state, packet); break;
    case F1PacketId::Session: handle_session(state, packet); break;
    case F1PacketId::LapData: handle_lap_data(state, packet); break;
    case F1PacketId::Event: break;  // only the header's effects
    case F1PacketId::Participants: handle_participants(state, packet); break;
    case F1PacketId::CarSetups: handle_car_setups(state, packet); break;
    case F1PacketId::CarTelemetry: handle_car_telemetry(state, packet); break;
    case F1PacketId::CarStatus: handle_car_status(state, packet); break;
    case F1PacketId::CarDamage: handle_car_damage(state, packet); break;
    case F1PacketId::SessionHistory: handle_session_history(state, packet); break;
    case F1PacketId::MotionEx: handle_motion_ex(state, packet); break;
  }

  const bool telemetry = kind->id == F1PacketId::CarTelemetry;
  // While paused, other packets yield frames only once telemetry has arrived in this session.
  if (!telemetry && !(state.paused && state.drs_open.has_value())) return std::nullopt;
  return build_f1_frame(state, packet.get_or<float>(15, std::numeric_limits<float>::quiet_NaN()));
}

}  // namespace varnell_core::games::f1
