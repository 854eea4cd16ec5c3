#pragma once

// The field tables of the JSON command variants and the one reader and writer built on them,
// shared by the command parser and the track variants' reader. Internal to this module.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/command/command.h"
#include "json/json.h"

namespace varnell_core::engine::command::fields {

using json::Node;

// The kinds of field values: how one is read (throwing the kit's ReadError) and written.
struct Text {
  using T = std::string;
  static T read(const Node& n) { return json::as_string(n); }
  static void write(json::Writer& w, const T& v) { w.string(v); }
};
struct Path {
  using T = std::filesystem::path;
  static T read(const Node& n) { return json::as_string(n); }
  static void write(json::Writer& w, const T& v) { w.string(v.string()); }
};
struct Number {
  using T = double;
  static T read(const Node& n) { return json::as_f64(n); }
  static void write(json::Writer& w, T v) { w.f64(v); }
};
// 0..65535; a negative number, one above, a fraction or an exponent is refused.
struct Port {
  using T = std::uint16_t;
  static T read(const Node& n) { return json::as_u16(n); }
  static void write(json::Writer& w, T v) { w.uinteger(v); }
};
struct Int32 {
  using T = std::int32_t;
  static T read(const Node& n) { return json::as_i32(n); }
  static void write(json::Writer& w, T v) { w.integer(v); }
};
// true or false only (also for a flag, whose absence is false but whose null is refused).
struct Bool {
  using T = bool;
  static T read(const Node& n) { return json::as_bool(n); }
  static void write(json::Writer& w, T v) { w.boolean(v); }
};
struct Numbers {
  using T = std::vector<double>;
  static T read(const Node& n) { return json::as_array(n, json::as_f64); }
  static void write(json::Writer& w, const T& v) {
    w.begin_array();
    for (double x : v) w.f64(x);
    w.end_array();
  }
};
struct Game {
  using T = model::GameId;
  static T read(const Node& n) { return model::read_game_id(n); }
  static void write(json::Writer& w, T v) { w.string(model::game_id_str(v)); }
};
struct Mode {
  using T = gt7::protocol::raw::PacketMode;
  static T read(const Node& n) { return gt7::protocol::raw::read_packet_mode(n); }
  static void write(json::Writer& w, T v) { w.string(gt7::protocol::raw::packet_mode_text(v)); }
};
struct Layout {
  using T = gt7::protocol::raw::PacketType;
  static T read(const Node& n) { return gt7::protocol::raw::read_packet_type(n); }
  static void write(json::Writer& w, T v) { w.string(gt7::protocol::raw::packet_type_text(v)); }
};
struct Reference {
  using T = model::ReferenceMode;
  static T read(const Node& n) { return model::deserialize_reference_mode(n); }
  static void write(json::Writer& w, T v) { w.string(model::reference_mode_text(v)); }
};
struct Settings {
  using T = model::EngineSettings;
  static T read(const Node& n) { return model::deserialize_engine_settings(n); }
  static void write(json::Writer& w, const T& v) { model::write_engine_settings(w, v); }
};
// A kind or null (none).
template <class K>
struct Maybe {
  using T = std::optional<typename K::T>;
  static T read(const Node& n) {
    if (n.is_null()) return std::nullopt;
    return K::read(n);
  }
  static void write(json::Writer& w, const T& v) {
    if (v)
      K::write(w, *v);
    else
      w.null();
  }
};

// What an absent field means.
enum class Absent : std::uint8_t {
  Refused,      // required: "missing field" (object) or "invalid length" (array)
  Default,      // the member's default when missing from an object; required in an array
  TailDefault,  // the default in both forms; an array may leave it off at its end
};

template <class V, class K>
struct Field {
  std::string_view name;
  typename K::T V::*member;
  Absent absent = Absent::Refused;
};

// The kind of a field, for decltype only.
template <class V, class K>
K kind_of(const Field<V, K>&);

template <class K, class V>
constexpr Field<V, K> field(std::string_view name, typename K::T V::*member,
                            Absent absent = Absent::Refused) {
  return {name, member, absent};
}

// The field table of each JSON variant, in declaration order. A variant without one has no
// fields.
template <class V>
constexpr auto fields_of() {
  using enum Absent;
  if constexpr (std::is_same_v<V, ConnectLive>)
    return std::tuple{field<Maybe<Text>>("ip", &V::ip, Default), field<Mode>("mode", &V::mode)};
  else if constexpr (std::is_same_v<V, StartDemo>)
    return std::tuple{field<Maybe<Layout>>("packet", &V::packet, Default),
                      field<Maybe<Game>>("game", &V::game, TailDefault)};
  else if constexpr (std::is_same_v<V, ConnectGame>)
    return std::tuple{field<Game>("game", &V::game), field<Maybe<Text>>("ip", &V::ip, TailDefault),
                      field<Maybe<Port>>("port", &V::port, TailDefault)};
  else if constexpr (std::is_same_v<V, DetectGame>)
    return std::tuple{field<Maybe<Port>>("f1Port", &V::f1Port, TailDefault),
                      field<Maybe<Port>>("forzaPort", &V::forzaPort, TailDefault)};
  else if constexpr (std::is_same_v<V, LoadReplay>)
    return std::tuple{field<Text>("path", &V::path)};
  else if constexpr (std::is_same_v<V, ReplaySeek>)
    return std::tuple{field<Number>("ms", &V::ms)};
  else if constexpr (std::is_same_v<V, ReplaySpeed>)
    return std::tuple{field<Number>("speed", &V::speed)};
  else if constexpr (std::is_same_v<V, SetSettings>)
    return std::tuple{field<Settings>("settings", &V::settings)};
  else if constexpr (std::is_same_v<V, SetReference>)
    return std::tuple{field<Reference>("mode", &V::mode),
                      field<Maybe<Int32>>("lap", &V::lap, Default),
                      field<Maybe<Number>>("timeMs", &V::timeMs, TailDefault),
                      field<Maybe<Text>>("lapId", &V::lapId, TailDefault)};
  else if constexpr (std::is_same_v<V, SetStoredReference>)
    return std::tuple{field<Text>("sessionId", &V::sessionId), field<Int32>("lap", &V::lap),
                      field<Maybe<Number>>("timeMs", &V::timeMs, TailDefault),
                      field<Maybe<Text>>("lapId", &V::lapId, TailDefault)};
  else if constexpr (std::is_same_v<V, SetSectors>)
    return std::tuple{field<Numbers>("boundaries", &V::boundaries)};
  else if constexpr (std::is_same_v<V, SetAutoRecord>)
    return std::tuple{field<Bool>("enabled", &V::enabled)};
  else if constexpr (std::is_same_v<V, TrackRename>)
    return std::tuple{field<Text>("id", &V::id), field<Text>("name", &V::name),
                      field<Text>("layout", &V::layout)};
  else if constexpr (std::is_same_v<V, TrackDelete> || std::is_same_v<V, TrackDuplicate>)
    return std::tuple{field<Text>("id", &V::id)};
  else if constexpr (std::is_same_v<V, TrackSetSectors>)
    return std::tuple{field<Text>("id", &V::id), field<Numbers>("boundaries", &V::boundaries)};
  else if constexpr (std::is_same_v<V, TrackImport>)
    return std::tuple{field<Text>("json", &V::json)};
  else if constexpr (std::is_same_v<V, TrackExport>)
    return std::tuple{field<Text>("id", &V::id), field<Path>("path", &V::path)};
  else if constexpr (std::is_same_v<V, MaxHeard>)
    return std::tuple{field<Text>("text", &V::text),
                      field<Bool>("comments", &V::comments, TailDefault)};
  else
    return std::tuple{};
}

// Where a variant's fields are: the members of the tagged object other than "type", or the
// elements of the array after the tag.
struct VariantInput {
  const Node& node;
  bool array = false;
};

// "variant `type` with N elements", the expectation of an array form's length error.
std::string variant_expectation(std::string_view type, std::size_t count);

// The tag of a command: its node, and whether the fields follow it in an array (else they
// are the object's other members). No tag is "missing field `type`" (an empty array too), a
// second "type" member "duplicate field `type`"; a node that is neither object nor array is
// "invalid type: ..., expected internally tagged enum Command".
struct Tag {
  const Node& node;
  bool array = false;
};
Tag find_tag(const Node& node);

// Reads variant V from its input by its field table (see parse_command for the rules).
template <class V>
V read_variant(const VariantInput& in, std::string_view type) {
  constexpr auto table = fields_of<V>();
  constexpr std::size_t count = std::tuple_size_v<decltype(table)>;
  V out{};
  // Reads the value of field `i` into `out`.
  const auto read_at = [&]([[maybe_unused]] std::size_t i, [[maybe_unused]] const Node& value) {
    std::apply(
        [&](const auto&... f) {
          [[maybe_unused]] std::size_t k = 0;
          ((k++ == i ? void(out.*(f.member) = decltype(kind_of(f))::read(value)) : void()), ...);
        },
        table);
  };
  std::array<std::string_view, count> names{};
  std::array<Absent, count> absent{};
  std::apply(
      [&](const auto&... f) {
        [[maybe_unused]] std::size_t k = 0;
        ((names[k] = f.name, absent[k++] = f.absent), ...);
      },
      table);

  if (in.array) {
    const auto& items = in.node.items;
    const std::size_t given = items.size() - 1;  // after the tag
    for (std::size_t i = 0; i < count && i < given; ++i) read_at(i, items[i + 1]);
    // Only a tail of defaulted fields may be left off.
    bool tail_ok = true;
    for (std::size_t i = given; i < count; ++i)
      tail_ok = tail_ok && absent[i] == Absent::TailDefault;
    if (!tail_ok || given > count)
      json::fail_at(in.node, "invalid length " + std::to_string(given) + ", expected " +
                                 variant_expectation(type, count));
    return out;
  }

  std::bitset<count + 1> seen;
  for (const auto& member : in.node.members) {
    if (member.key == "type") continue;
    const auto it = std::find(names.begin(), names.end(), member.key.view());
    if (it == names.end()) continue;
    const auto i = static_cast<std::size_t>(it - names.begin());
    if (seen[i]) {
      Node at;
      at.end = member.key_end;
      json::fail_at(at, "duplicate field `" + member.key + "`");
    }
    seen[i] = true;
    read_at(i, member.value);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!seen[i] && absent[i] == Absent::Refused)
      json::fail_at(in.node, "missing field `" + std::string(names[i]) + "`");
  return out;
}

// A reader of each alternative of `Variant` from First on, by the tag's index less First.
template <class Variant, std::size_t First, std::size_t... I>
constexpr auto variant_readers(std::index_sequence<I...>) {
  using Read = Variant (*)(const VariantInput&, std::string_view);
  return std::array<Read, sizeof...(I)>{
      [](const VariantInput& in, std::string_view type) -> Variant {
        return read_variant<std::variant_alternative_t<First + I, Variant>>(in, type);
      }...};
}

// Writes the fields of V after "type".
template <class V>
void write_variant(json::Writer& w, [[maybe_unused]] const V& value) {
  std::apply(
      [&](const auto&... f) {
        ((w.key(f.name), decltype(kind_of(f))::write(w, value.*(f.member))), ...);
      },
      fields_of<V>());
}

}  // namespace varnell_core::engine::command::fields
