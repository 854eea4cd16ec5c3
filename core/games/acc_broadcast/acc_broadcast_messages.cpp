// The messages from the game, one datagram at a time.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/acc_broadcast/acc_message_bytes.h"
#include "util/words.h"

namespace varnell_core::games::acc_broadcast {
namespace {

constexpr std::uint8_t kRaceSession = 10;

// Only what the client uses of a lap record: 13 + 4 × splits bytes on the wire.
struct LapRecord {
  std::int32_t time_ms = 0;
  bool invalid = false;
};

// None when the message does not hold the whole record.
std::optional<LapRecord> read_lap_record(MessageReader& r) {
  const auto time_ms = r.read<std::int32_t>();
  r.skip(4);  // car and driver index
  const auto splits = r.read<std::uint8_t>();
  if (splits) r.skip(4 * std::size_t{*splits});
  const auto invalid = r.read<std::uint8_t>();
  r.skip(2);  // valid for best, out lap
  const auto in_lap = r.read<std::uint8_t>();
  if (!time_ms || !invalid || !in_lap) return std::nullopt;
  return LapRecord{*time_ms, *invalid != 0};
}

// A complete record of a valid time replaces the stored one; anything else keeps it.
void take_lap(const std::optional<LapRecord>& record, std::optional<std::int32_t>& stored) {
  if (record && !record->invalid && record->time_ms >= 1 && record->time_ms <= 2'147'483'646)
    stored = record->time_ms;
}

void registration_result(AccBroadcastClient& c, std::span<const std::uint8_t> d) {
  if (d.size() < 6) return;
  MessageReader r(d);
  const std::int32_t id = *r.read<std::int32_t>();
  if (*r.read<std::uint8_t>() == 0) {
    c.state.registered = false;
    return;
  }
  c.state.registered = true;
  c.connection_id = id;
  c.outbox.push_back(acc_request(kAccEntryListRequest, id));
  c.outbox.push_back(acc_request(kAccTrackDataRequest, id));
}

std::optional<double> tenths_pct(std::optional<std::uint8_t> tenths) {
  if (!tenths) return std::nullopt;
  return std::min(*tenths * 10.0, 100.0);
}

void realtime_update(AccBroadcastClient& c, std::span<const std::uint8_t> d) {
  MessageReader r(d);
  r.skip(4);  // event and session index
  const auto type = r.read<std::uint8_t>();
  c.state.race = !type                   ? RaceFlag::Unknown
                 : *type == kRaceSession ? RaceFlag::Race
                                         : RaceFlag::NotRace;
  r.skip(9);  // phase, session time, session end time
  const auto focused = r.read<std::int32_t>();
  c.state.focused_car.reset();
  if (focused && *focused >= 0 && *focused <= 65'535)
    c.state.focused_car = static_cast<std::uint16_t>(*focused);
  for (int i = 0; i < 3; ++i) r.text();  // camera set, camera, HUD page
  const auto replay = r.read<std::uint8_t>();
  if (replay && *replay != 0) r.skip(8);  // replay session time and remaining time
  r.skip(4);                              // time of day
  const auto ambient = r.read<std::int8_t>();
  const auto track = r.read<std::int8_t>();
  c.ambient_temp_c = ambient ? std::optional<double>(*ambient) : std::nullopt;
  c.track_temp_c = track ? std::optional<double>(*track) : std::nullopt;
  r.skip(1);  // clouds
  c.state.rain_level = tenths_pct(r.read<std::uint8_t>());
  c.state.track_wetness = tenths_pct(r.read<std::uint8_t>());
}

void realtime_car_update(AccBroadcastClient& c, std::span<const std::uint8_t> d, SteadyTime now) {
  constexpr std::size_t kThroughYaw = 19;
  if (d.size() < kThroughYaw) return;
  MessageReader r(d);
  const std::uint16_t index = *r.read<std::uint16_t>();
  r.skip(4);  // driver index, driver count, gear
  const float x = *r.read<float>();
  const float y = *r.read<float>();
  r.skip(4);  // yaw
  AccCarUpdate& car = c.state.cars[index];
  car.world_x = x;
  car.world_z = y;
  const std::uint8_t location = r.read<std::uint8_t>().value_or(0);
  car.in_pit = location >= 2 && location <= 4 ? 1 : 0;  // pit lane, pit entry, pit exit
  car.speed_kmh = r.read<std::uint16_t>().value_or(0);
  car.position = r.read<std::uint16_t>().value_or(0);
  r.skip(4);  // cup and track position
  car.spline_position = r.read<float>().value_or(0);
  car.laps = r.read<std::uint16_t>().value_or(0);
  r.skip(4);  // delta
  take_lap(read_lap_record(r), car.best_lap_ms);
  take_lap(read_lap_record(r), car.last_lap_ms);
  car.updated_at = now;
  if (!c.state.entries.contains(index) && c.state.registered && c.outbox.empty())
    c.outbox.push_back(acc_request(kAccEntryListRequest, c.connection_id));
}

void track_data(AccBroadcastClient& c, std::span<const std::uint8_t> d) {
  MessageReader r(d);
  r.skip(4);  // connection id
  r.text();   // track name
  r.skip(4);  // track id
  const auto length_m = r.read<std::int32_t>();
  if (length_m && *length_m > 0) c.state.track_length_m = *length_m;
}

void entry_list_car(AccBroadcastClient& c, std::span<const std::uint8_t> d) {
  if (d.size() < 3) return;
  MessageReader r(d);
  const std::uint16_t car_id = *r.read<std::uint16_t>();
  r.skip(1);  // car model
  std::optional<std::string> team = r.text();
  const std::int32_t race_number = r.read<std::int32_t>().value_or(0);
  r.skip(1);  // cup category
  const auto current = r.read<std::uint8_t>();
  r.skip(2);  // nationality
  const std::uint8_t count = r.read<std::uint8_t>().value_or(0);
  std::vector<std::string> names;
  for (std::uint8_t i = 0; i < count && !r.at_end(); ++i) {
    const auto first = r.text();
    const auto last = r.text();
    r.text();   // short name
    r.skip(3);  // category, nationality
    names.emplace_back(util::trim_white_space(first.value_or("") + " " + last.value_or("")));
  }
  std::string driver;
  if (!names.empty()) driver = std::move(names[current && *current < names.size() ? *current : 0]);
  c.state.entries.insert_or_assign(car_id,
                                   AccEntry{std::move(driver), std::move(team), race_number});
}

}  // namespace

void handle_acc_broadcast_message(AccBroadcastClient& client,
                                  std::span<const std::uint8_t> datagram) {
  if (datagram.empty()) return;
  const SteadyTime now = client.options.clock->now();
  client.state.last_message_at = now;
  switch (datagram[0]) {
    case kAccRegistrationResult: registration_result(client, datagram); break;
    case kAccRealtimeUpdate: realtime_update(client, datagram); break;
    case kAccRealtimeCarUpdate: realtime_car_update(client, datagram, now); break;
    case kAccTrackData: track_data(client, datagram); break;
    case kAccEntryListCar: entry_list_car(client, datagram); break;
    default: break;  // the entry list, broadcasting events and unknown types
  }
}

}  // namespace varnell_core::games::acc_broadcast
