// The "meta" event: the session's descriptive texts by channel id.
#include <cstring>
#include <utility>

#include "cars/car_catalog.h"
#include "engine/loop/engine_operations.h"
#include "games/pipeline/source_identity.h"
#include "util/words.h"

namespace varnell_core::engine::loop {
namespace {

using games::pipeline::text_channel_value;

// The raw category field of a layout-C packet, 0 for any other.
std::uint32_t gt7_category(const EngineState& state) {
  if (!is_gt7(state) || !state.memory.previous_packet || !state.memory.previous_packet->c) return 0;
  std::uint32_t raw = 0;
  std::memcpy(&raw, state.memory.previous_packet->c->category.data(), sizeof raw);
  return raw;
}

// The "vehicle.class" text channel, else the class of the player's car in the standings;
// trimmed, empty when neither has one.
std::string vehicle_class(const EngineState& state) {
  if (auto value = text_channel_value(state.memory.text_channels, "vehicle.class"))
    return std::string(*value);
  for (const model::CarStanding& car : state.memory.standings)
    if (car.player && car.class_) return std::string(util::trim_white_space(*car.class_));
  return {};
}

MetaKey meta_key(const EngineState& state) {
  MetaKey key;
  key.game = state.game;
  key.car_code = car_code(state);
  key.gt7_category = gt7_category(state);
  key.track_name = session_track_name(state);
  key.ps_ip = state.published.status.psIp;
  key.vehicle_class = vehicle_class(state);
  return key;  // without the text channels: compared in place, copied on a change
}

bool same_key(const MetaKey& stored, const MetaKey& fresh, const EngineState& state) {
  return stored.game == fresh.game && stored.car_code == fresh.car_code &&
         stored.gt7_category == fresh.gt7_category && stored.track_name == fresh.track_name &&
         stored.ps_ip == fresh.ps_ip && stored.vehicle_class == fresh.vehicle_class &&
         stored.text_channels == state.memory.text_channels;
}

events::MetaChannels build_meta(const EngineState& state, const MetaKey& key) {
  events::MetaChannels meta;
  if (!is_gt7(state)) {
    for (const games::TextChannel& channel : state.memory.text_channels)
      meta.try_emplace(channel.first, channel.second);  // the first of an id, as lookups read
    if (!meta.contains("vehicle.manufacturer")) {
      if (auto name = meta.find("vehicle.carName"); name != meta.end())
        if (auto maker = cars::infer_manufacturer(name->second))
          meta.emplace("vehicle.manufacturer", std::move(*maker));
    }
    if (!meta.contains("vehicle.category") && !key.vehicle_class.empty())
      meta.emplace("vehicle.category", key.vehicle_class);
  } else if (state.memory.previous_packet) {
    const std::int32_t code = state.memory.previous_packet->car_code;
    if (code > 0) {
      meta.emplace("vehicle.carName", cars::gt7_car_name(code));
      if (auto car = cars::lookup_car(code)) meta.emplace("vehicle.manufacturer", car->maker);
    }
    if (auto category = gt7::protocol::raw::packet_text(*state.memory.previous_packet))
      meta.emplace("vehicle.category", std::move(*category));
  }
  meta.insert_or_assign("session.trackName", key.track_name);
  if (key.ps_ip) meta.insert_or_assign("connection.psIp", *key.ps_ip);
  return meta;
}

void send_meta(EngineState& state, MetaKey key, bool force) {
  events::MetaChannels meta = build_meta(state, key);
  key.text_channels = state.memory.text_channels;
  state.published.meta_key = std::move(key);
  if (!force && state.published.last_meta == meta) return;
  state.published.last_meta = std::move(meta);
  state.host->meta(*state.published.last_meta);
}

}  // namespace

std::string session_track_name(const EngineState& state) {
  if (auto name = text_channel_value(state.memory.text_channels, "session.trackName"))
    return std::string(*name);
  return session::live::current_track_name(state.session);
}

void publish_meta(EngineState& state) {
  MetaKey key = meta_key(state);
  if (state.published.meta_key && same_key(*state.published.meta_key, key, state)) return;
  send_meta(state, std::move(key), false);
}

void emit_meta(EngineState& state) { send_meta(state, meta_key(state), true); }

}  // namespace varnell_core::engine::loop
