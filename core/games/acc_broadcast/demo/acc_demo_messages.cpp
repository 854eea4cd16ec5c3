/*
 * Encodes game messages that the client's handler can decode. Each encoder starts a MessageWriter
 * with the type byte and appends the fields in the order and widths the handler reads or skips.
 * Nothing on the wire marks a field, so one wrong width shifts all that follow it, which is why
 * the constants spell out their types.
 */
#include "games/acc_broadcast/demo/acc_demo_messages.h"

#include <algorithm>
#include <limits>

#include "games/acc_broadcast/acc_message_bytes.h"
#include "games/acc_broadcast/acc_requests.h"

namespace varnell_core::games::acc_broadcast::demo {
namespace {

// Writes 13 bytes, the record's length without splits. A time of 0 makes a complete record that
// take_lap still refuses, so the stored lap stays as it was.
void put_lap_record(MessageWriter& w, std::int32_t time_ms) {
  w.put(time_ms)
      .put(std::uint16_t{0})  // car index
      .put(std::uint16_t{0})  // driver index
      .put(std::uint8_t{0})   // no splits
      .put(std::uint8_t{0})   // invalid
      .put(std::uint8_t{1})   // valid for best
      .put(std::uint8_t{0})   // out lap
      .put(std::uint8_t{0});  // in lap
}

}  // namespace

std::vector<std::uint8_t> encode_demo_acc_registration_result(std::int32_t connection_id) {
  return MessageWriter(kAccRegistrationResult)
      .put(connection_id)
      .put(std::uint8_t{1})  // success
      .put(std::uint8_t{1})  // read-only
      .text("")
      .take();
}

std::vector<std::uint8_t> encode_demo_acc_track_data(std::int32_t track_length_m) {
  return MessageWriter(kAccTrackData)
      .put(std::int32_t{1})
      .text("spa")
      .put(std::int32_t{7})
      .put(track_length_m)
      .take();
}

std::vector<std::uint8_t> encode_demo_acc_realtime_update(std::uint8_t session_type,
                                                          std::int32_t focused_car,
                                                          std::uint8_t rain, std::uint8_t wetness) {
  // The handler skips nine bytes after the session type, the phase and two 4-byte floats, so both
  // times must stay floats. Rain 3 comes out as 30 %, and 10 or more as 100 %.
  MessageWriter w(kAccRealtimeUpdate);
  w.put(std::uint16_t{0})     // event index
      .put(std::uint16_t{0})  // session index
      .put(session_type)
      .put(std::uint8_t{2})  // phase
      .put(0.0F)             // session time
      .put(0.0F)             // session end time
      .put(focused_car)
      .text("x")
      .text("x")
      .text("x")
      .put(std::uint8_t{0})  // no replay
      .put(0.0F)             // time of day
      .put(std::int8_t{22})
      .put(std::int8_t{30})
      .put(std::uint8_t{3})  // clouds
      .put(rain)
      .put(wetness);
  put_lap_record(w, 0);
  return w.take();
}

std::vector<std::uint8_t> encode_demo_acc_entry_car(std::uint16_t car_id, std::int32_t race_number,
                                                    std::string_view first_name,
                                                    std::string_view last_name) {
  // The current driver 0 is an index into the driver list that follows, so it needs the count of 1
  // to match the one driver written.
  return MessageWriter(kAccEntryListCar)
      .put(car_id)
      .put(std::uint8_t{0})  // car model
      .text("Team")
      .put(race_number)
      .put(std::uint8_t{0})   // cup category
      .put(std::uint8_t{0})   // current driver
      .put(std::uint16_t{0})  // nationality
      .put(std::uint8_t{1})   // one driver
      .text(first_name)
      .text(last_name)
      .text("XXX")
      .put(std::uint8_t{0})   // category
      .put(std::uint16_t{0})  // nationality
      .take();
}

std::vector<std::uint8_t> encode_demo_acc_car_update(const DemoAccCar& car) {
  // The fields up to yaw fill the 19 bytes without which the handler drops the message. Location 1
  // is outside its pit range of 2 to 4.
  MessageWriter w(kAccRealtimeCarUpdate);
  w.put(car.car_index)
      .put(std::uint16_t{0})  // driver index
      .put(std::uint8_t{1})   // driver count
      .put(std::uint8_t{4})   // gear
      .put(car.world_x)
      .put(car.world_y)
      .put(0.0F)             // yaw
      .put(std::uint8_t{1})  // on track
      .put(car.speed_kmh)
      .put(car.position)
      .put(std::uint16_t{0})  // cup position
      .put(std::uint16_t{0})  // track position
      .put(car.spline_position)
      .put(car.laps)
      .put(std::int32_t{0});  // delta
  // The order tells the records apart: the handler takes the first as the best lap and the second
  // as the last lap, and does not read the third.
  put_lap_record(w, car.best_lap_ms);
  // The sum is made in 64 bits because a best lap near the 32-bit maximum would overflow. A best
  // lap of 0 gives a last lap of 300 ms, which is stored although the best is not.
  put_lap_record(
      w, static_cast<std::int32_t>(std::min<std::int64_t>(
             std::int64_t{car.best_lap_ms} + 300, std::numeric_limits<std::int32_t>::max())));
  put_lap_record(w, 0);  // current lap
  return w.take();
}

}  // namespace varnell_core::games::acc_broadcast::demo
