/*
 * Turns texts and JSON strings into packet layouts and requested modes by their position in the
 * name tables.
 */
#include "gt7/protocol/raw/packet_type.h"

#include "json/json.h"

namespace varnell_core::gt7::protocol::raw {

namespace {

// The position found is cast straight to the enum, so each table must follow its enum's values:
// "TILDE" is 2 as a type but 3 as a mode, where "AUTO" comes first.
template <class E, std::size_t N>
Result<E> enum_from_str(std::string_view text, const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == text) return static_cast<E>(i);
  return fail(json::unknown_variant_message(text, names));
}

}  // namespace

Result<PacketType> packet_type_from_str(std::string_view text) {
  return enum_from_str<PacketType>(text, kPacketTypeTexts);
}

Result<PacketMode> packet_mode_from_str(std::string_view text) {
  return enum_from_str<PacketMode>(text, kPacketModeTexts);
}

PacketType read_packet_type(const json::Node& node) {
  return static_cast<PacketType>(json::as_enum(node, kPacketTypeTexts));
}

PacketMode read_packet_mode(const json::Node& node) {
  return static_cast<PacketMode>(json::as_enum(node, kPacketModeTexts));
}

}  // namespace varnell_core::gt7::protocol::raw
