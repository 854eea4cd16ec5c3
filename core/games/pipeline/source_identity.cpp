/*
 * Derives a session key and a track hint for each frame from the game's text channels.
 * `update_source_identity` looks up the track and car texts, `follow` compares them with those
 * kept in the `SourceIdentity`, and a difference raises the counter that ends up in the key. The
 * identity therefore has to persist from frame to frame.
 */
#include "games/pipeline/source_identity.h"

#include "util/words.h"

namespace varnell_core::games::pipeline {
namespace {

bool names_its_cars(model::GameId game) {
  using model::GameId;
  return game == GameId::Ac || game == GameId::Acc || game == GameId::AcEvo ||
         game == GameId::IRacing;
}

std::optional<std::string_view> first_of(std::span<const TextChannel> channels, std::string_view id,
                                         std::string_view fallback) {
  if (auto value = text_channel_value(channels, id)) return value;
  return text_channel_value(channels, fallback);
}

// Stores `seen` and tells whether it replaced a different text.
bool follow(std::optional<std::string>& stored, std::optional<std::string_view> seen) {
  // A missing text keeps the stored one, so a gap between two frames on the same track is no
  // change.
  if (!seen) return false;
  const bool changed = stored && *stored != *seen;
  stored = std::string(*seen);
  return changed;
}

}  // namespace

std::optional<std::string_view> text_channel_value(std::span<const TextChannel> channels,
                                                   std::string_view id) {
  // The first channel with the id decides: when it is blank, a later one of the same id is not
  // looked at.
  for (const TextChannel& channel : channels) {
    if (channel.first != id) continue;
    const std::string_view value = util::trim_white_space(channel.second);
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

void update_source_identity(SourceIdentity& identity, model::GameId game,
                            model::SessionInput& input, std::span<const TextChannel> channels) {
  const auto track = first_of(channels, "session.trackId", "session.trackName");
  const auto car =
      names_its_cars(game) ? first_of(channels, "vehicle.carId", "vehicle.carName") : std::nullopt;
  const bool track_changed = follow(identity.track, track);
  const bool car_changed = follow(identity.car, car);
  // Both texts were stored before this test, so a new track and a new car in one frame count as
  // one change.
  if (track_changed || car_changed) ++identity.changes;
  // With the key "k" and one change so far this gives "k#1", without a key "#1". The suffix goes
  // onto whatever is there, so `input` must arrive with the game's own key, not with the result of
  // an earlier call.
  input.session_key = input.session_key.value_or("") + "#" + std::to_string(identity.changes);

  const auto name = text_channel_value(channels, "session.trackName");
  const auto id = text_channel_value(channels, "session.trackId");
  if (!id && !name) {
    input.track_hint.reset();
    return;
  }
  model::TrackHint hint;
  // The name stands in for a missing id, so a hint that is set has an id.
  hint.id = std::string(id ? *id : *name);
  if (name) hint.name = std::string(*name);
  input.track_hint = std::move(hint);
}

}  // namespace varnell_core::games::pipeline
