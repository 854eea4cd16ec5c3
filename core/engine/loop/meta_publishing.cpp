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
std::uint32_t gt7_category(const GameFrameMemory& memory, model::GameId game) {
  // The layout-C part is tested before its bytes are read. The copied number serves the meta key
  // only as something to compare, so its byte order does not matter.
  if (game != model::GameId::Gt7 || !memory.previous_packet || !memory.previous_packet->c) return 0;
  std::uint32_t raw = 0;
  std::memcpy(&raw, memory.previous_packet->c->category.data(), sizeof raw);
  return raw;
}

// The "vehicle.class" text channel, else the class of the player's car in the standings;
// trimmed, empty when neither has one.
std::string vehicle_class(const GameFrameMemory& memory) {
  if (auto value = text_channel_value(memory.text_channels, "vehicle.class"))
    return std::string(*value);
  // The first player entry that has a class decides; a player entry without one is passed over.
  for (const model::CarStanding& car : memory.standings)
    if (car.player && car.class_) return std::string(util::trim_white_space(*car.class_));
  return {};
}

// Gathers what the meta texts depend on. A new input to build_meta needs a field here and a
// comparison in same_key, or a change in it would stay unpublished until something else changes.
MetaKey meta_key(const Publishing& published, const GameFrameMemory& memory,
                 const session::live::LiveSession& session, model::GameId game) {
  MetaKey key;
  key.game = game;
  key.car_code = car_code(memory, game);
  key.gt7_category = gt7_category(memory, game);
  key.track_name = session_track_name(session, memory);
  key.ps_ip = published.status.psIp;
  key.vehicle_class = vehicle_class(memory);
  return key;  // without the text channels: compared in place, copied on a change
}

bool same_key(const MetaKey& stored, const MetaKey& fresh, const GameFrameMemory& memory) {
  return stored.game == fresh.game && stored.car_code == fresh.car_code &&
         stored.gt7_category == fresh.gt7_category && stored.track_name == fresh.track_name &&
         stored.ps_ip == fresh.ps_ip && stored.vehicle_class == fresh.vehicle_class &&
         stored.text_channels == memory.text_channels;
}

// Takes the texts from the source's text channels, or for GT7 from the car code and category of
// the last packet. Without a GT7 packet only the track name and, if known, the psIp entry remain.
events::MetaChannels build_meta(const GameFrameMemory& memory, const MetaKey& key) {
  events::MetaChannels meta;
  if (key.game != model::GameId::Gt7) {
    for (const games::TextChannel& channel : memory.text_channels)
      meta.try_emplace(channel.first, channel.second);  // the first of an id, as lookups read
    // A maker named by the source is kept; otherwise it is inferred from the car name, and left
    // out when nothing can be inferred.
    if (!meta.contains("vehicle.manufacturer")) {
      if (auto name = meta.find("vehicle.carName"); name != meta.end())
        if (auto maker = cars::infer_manufacturer(name->second))
          meta.emplace("vehicle.manufacturer", std::move(*maker));
    }
    if (!meta.contains("vehicle.category") && !key.vehicle_class.empty())
      meta.emplace("vehicle.category", key.vehicle_class);
  } else if (memory.previous_packet) {
    const std::int32_t code = memory.previous_packet->car_code;
    // A code of 0 or below gives no car texts. A positive code that lookup_car does not find still
    // gets a name entry, but no manufacturer.
    if (code > 0) {
      meta.emplace("vehicle.carName", cars::gt7_car_name(code));
      if (auto car = cars::lookup_car(code)) meta.emplace("vehicle.manufacturer", car->maker);
    }
    if (auto category = gt7::protocol::raw::packet_text(*memory.previous_packet))
      meta.emplace("vehicle.category", std::move(*category));
  }
  // Assigning replaces a track name copied from the text channels, where emplace would keep the
  // copy. The entry is there even when the name is empty.
  meta.insert_or_assign("session.trackName", key.track_name);
  if (key.ps_ip) meta.insert_or_assign("connection.psIp", *key.ps_ip);
  return meta;
}

// The key is stored before the texts are compared. If only the raw category changes and the texts
// come out the same, nothing is sent, and the next frame already stops at the key in publish_meta.
void send_meta(Publishing& published, const GameFrameMemory& memory, host::EngineHost& host,
               MetaKey key, bool force) {
  events::MetaChannels meta = build_meta(memory, key);
  key.text_channels = memory.text_channels;
  published.meta_key = std::move(key);
  if (!force && published.last_meta == meta) return;
  published.last_meta = std::move(meta);
  host.meta(*published.last_meta);
}

}  // namespace

// The source's own track name wins over the session's. The recording's meta uses this function
// too, so both show the same name.
std::string session_track_name(const session::live::LiveSession& session,
                               const GameFrameMemory& memory) {
  if (auto name = text_channel_value(memory.text_channels, "session.trackName"))
    return std::string(*name);
  return session::live::current_track_name(session);
}

// Runs for each published frame, so the cheap key comparison comes first and the texts are built
// only after a change.
void publish_meta(Publishing& published, const GameFrameMemory& memory,
                  const session::live::LiveSession& session, model::GameId game,
                  host::EngineHost& host) {
  MetaKey key = meta_key(published, memory, session, game);
  if (published.meta_key && same_key(*published.meta_key, key, memory)) return;
  send_meta(published, memory, host, std::move(key), false);
}

// Skips the tests on both key and texts, so it sends even what was sent before. It stores both as
// well, which keeps the next publish_meta quiet if nothing has changed.
void emit_meta(Publishing& published, const GameFrameMemory& memory,
               const session::live::LiveSession& session, model::GameId game,
               host::EngineHost& host) {
  send_meta(published, memory, host, meta_key(published, memory, session, game), true);
}

}  // namespace varnell_core::engine::loop
