// handle_acc_broadcast_message: each message type applied as far as the datagram holds
// it, the requests it queues, and the demo's messages read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/acc_broadcast/acc_message_bytes.h"
#include "games/acc_broadcast/demo/acc_demo_messages.h"
#include "support/game_frame_values.h"
#include "support/manual_clock.h"

namespace varnell_core::games::acc_broadcast {
namespace {

using demo::DemoAccCar;
using demo::encode_demo_acc_car_update;
using demo::encode_demo_acc_entry_car;
using demo::encode_demo_acc_realtime_update;
using demo::encode_demo_acc_registration_result;
using demo::encode_demo_acc_track_data;

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The parts of a lap record the tests vary. The default, a time of 0, stands for no lap.
struct LapRecordSpec {
  std::int32_t time_ms = 0;
  std::uint8_t invalid = 0;
  std::uint8_t splits = 0;
};

// Writes one record in the order the game uses: time, two 16-bit fields, the splits with their
// count, then four single bytes, the invalid mark first. That is 13 bytes plus 4 for each split,
// so whatever follows a record moves with its splits.
MessageWriter& put_lap(MessageWriter& w, const LapRecordSpec& lap) {
  w.put(lap.time_ms).put(std::uint16_t{0}).put(std::uint16_t{0}).put(lap.splits);
  for (std::uint8_t i = 0; i < lap.splits; ++i) w.put(std::int32_t{30'000});
  return w.put(lap.invalid).put(std::uint8_t{1}).put(std::uint8_t{0}).put(std::uint8_t{0});
}

// A realtime car update at (10, 20), in the pit lane, 150 km/h, P2, spline 0.5, 4 laps.
Bytes car_update(std::uint16_t index, LapRecordSpec best, LapRecordSpec last) {
  // The type, two indexes, two single bytes and three floats make 19 bytes up to the end of the
  // yaw. The fields from the car's location to the delta bring the fixed part to 38, after which
  // come the best, last and current lap records.
  MessageWriter w(kAccRealtimeCarUpdate);
  w.put(index).put(std::uint16_t{0}).put(std::uint8_t{1}).put(std::uint8_t{3});
  w.put(10.0F).put(20.0F).put(0.5F).put(std::uint8_t{2});
  w.put(std::uint16_t{150}).put(std::uint16_t{2}).put(std::uint16_t{2}).put(std::uint16_t{2});
  w.put(0.5F).put(std::uint16_t{4}).put(std::int32_t{-120});
  put_lap(w, best);
  put_lap(w, last);
  put_lap(w, {});
  return w.take();
}

// Takes its argument by value, so the full message stays intact for further cuts. The length must
// not exceed the size, or resize would append zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// Hands datagrams straight to the message handler, so the client needs a clock but no sockets, and
// the requests it queues stay in the outbox to be looked at.
class AccMessages : public ::testing::Test {
 protected:
  varnell_test::ManualClock clock;
  AccBroadcastClient client{AccBroadcastOptions{.clock = &clock}};

  void handle(const Bytes& datagram) { handle_acc_broadcast_message(client, datagram); }
  // Clears the two requests a registration queues. With them still in the outbox, an unknown car
  // would not queue its own.
  void register_as(std::int32_t id) {
    handle(encode_demo_acc_registration_result(id));
    client.outbox.clear();
  }
};

// The first 19 bytes are the minimum: one byte fewer and no car is stored. Fields beyond the end
// of a shorter message get zero or no value, and the car is kept.
TEST_F(AccMessages, CarUpdateNeedsTheFieldsThroughTheYaw) {
  const Bytes full = car_update(3, {}, {});
  clock.advance(1s);
  handle(cut(full, 18));
  EXPECT_TRUE(client.state.cars.empty());
  EXPECT_EQ(client.state.last_message_at, clock.now()) << "any message counts as heard";
  handle(cut(full, 19));
  ASSERT_EQ(client.state.cars.count(3), 1u);
  const AccCarUpdate& car = client.state.cars.at(3);
  EXPECT_EQ(car.world_x, 10.0F);
  EXPECT_EQ(car.world_z, 20.0F) << "the game's world y";
  EXPECT_EQ(car.speed_kmh, 0);
  EXPECT_EQ(car.position, 0);
  EXPECT_EQ(car.laps, 0);
  EXPECT_EQ(car.spline_position, 0.0F);
  EXPECT_EQ(car.in_pit, 0);
  EXPECT_FALSE(car.best_lap_ms);
  EXPECT_FALSE(car.last_lap_ms);
  EXPECT_EQ(car.updated_at, clock.now());

  // The index is the same, so car, which refers to the stored element, now shows the values of the
  // complete message.
  handle(full);
  EXPECT_EQ(car.speed_kmh, 150);
  EXPECT_EQ(car.position, 2);
  EXPECT_EQ(car.laps, 4);
  EXPECT_EQ(car.spline_position, 0.5F);
  EXPECT_EQ(car.in_pit, 1);
}

// The cases run on one client and build on each other: the expected times of each are what the
// cases before it left behind. Best and last lap are judged separately, so a rejected best does
// not hold back a valid last.
TEST_F(AccMessages, LapRecordsReplaceOnlyWhenCompleteValidAndTimed) {
  handle(car_update(3, {90'000}, {91'000}));
  struct Case {
    const char* why;
    Bytes message;
    std::int32_t best, last;
  };
  // The three splits lengthen the best lap's record from 13 to 25 bytes. If they were not skipped
  // by their count, the last lap would be read from the middle of them.
  const Bytes with_splits = car_update(3, {89'000, 0, 3}, {95'000});
  // The last case keeps the 38 fixed bytes, the whole best record of 13 and 12 bytes of the next.
  // The 70,000 itself is there, but the record lacks its final byte and is not used.
  const Case cases[] = {
      {"best 0 ms keeps the best; last 95,000 is stored", car_update(3, {0}, {95'000}), 90'000,
       95'000},
      {"an invalid best keeps it", car_update(3, {80'000, 1}, {92'000}), 90'000, 92'000},
      {"a time of the game's maximum is no time", car_update(3, {2'147'483'647}, {-5}), 90'000,
       92'000},
      {"splits are skipped", with_splits, 89'000, 95'000},
      {"a last lap cut short keeps the last", cut(car_update(3, {88'000}, {70'000}), 38 + 13 + 12),
       88'000, 95'000},
  };
  for (const Case& c : cases) {
    handle(c.message);
    EXPECT_EQ(client.state.cars.at(3).best_lap_ms, c.best) << c.why;
    EXPECT_EQ(client.state.cars.at(3).last_lap_ms, c.last) << c.why;
  }
}

// The success byte is the sixth, after the type and the four bytes of the id. Without it the
// message changes nothing.
TEST_F(AccMessages, RegistrationResult) {
  handle(cut(encode_demo_acc_registration_result(7), 5));
  EXPECT_FALSE(client.state.registered) << "5 bytes lack the success byte";
  EXPECT_TRUE(client.outbox.empty());
  handle(encode_demo_acc_registration_result(7));
  EXPECT_TRUE(client.state.registered);
  EXPECT_EQ(client.connection_id, 7);
  const std::vector<Bytes> requests = {{10, 7, 0, 0, 0}, {11, 7, 0, 0, 0}};
  EXPECT_EQ(client.outbox, requests);
  // A refusal ends the registration but leaves the earlier id 7 in place, not the 9 it carries.
  handle(MessageWriter(kAccRegistrationResult).put(std::int32_t{9}).put(std::uint8_t{0}).take());
  EXPECT_FALSE(client.state.registered);
  EXPECT_EQ(client.connection_id, 7);
}

// All cases go to the same client, and each message replaces what the one before it set. A message
// that ends early therefore clears the later fields instead of leaving old weather standing.
TEST_F(AccMessages, RealtimeUpdate) {
  struct Case {
    const char* why;
    Bytes message;
    RaceFlag race;
    std::optional<std::uint16_t> focused;
    std::optional<double> rain, wetness, ambient;
  };
  const Bytes race = encode_demo_acc_realtime_update(10, 4, 12, 3);
  // Rain and wetness count in tenths: 3 gives 30 %, while 12 would be 120 % and is capped. The
  // focused car has to fit 16 bits, so 70,000 and -1 both mean none. Five bytes end before the
  // session type, which leaves the race unknown.
  const Case cases[] = {
      {"a race; rain byte 12 caps at 100 %", race, RaceFlag::Race, 4, 100, 30, 22},
      {"session type 4 is not a race", encode_demo_acc_realtime_update(4, 70'000, 0, 0),
       RaceFlag::NotRace, std::nullopt, 0, 0, 22},
      {"ending after the session index", cut(race, 5), RaceFlag::Unknown, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt},
      {"ending before the wetness", cut(race, race.size() - 14), RaceFlag::Race, 4, 100,
       std::nullopt, 22},
      {"a negative focused car", encode_demo_acc_realtime_update(10, -1, 1, 1), RaceFlag::Race,
       std::nullopt, 10, 10, 22},
  };
  for (const Case& c : cases) {
    handle(c.message);
    EXPECT_EQ(client.state.race, c.race) << c.why;
    EXPECT_EQ(client.state.focused_car, c.focused) << c.why;
    EXPECT_EQ(client.state.rain_level, c.rain) << c.why;
    EXPECT_EQ(client.state.track_wetness, c.wetness) << c.why;
    EXPECT_EQ(client.ambient_temp_c, c.ambient) << c.why;
  }
  handle(race);
  EXPECT_EQ(client.track_temp_c, 30);
}

// Writes the message by hand up to the wetness, because here the replay mark has to be set.
TEST_F(AccMessages, ReplayTimesAreSkippedOnlyWhileAReplayPlays) {
  MessageWriter w(kAccRealtimeUpdate);
  w.put(std::uint32_t{0}).put(std::uint8_t{10}).put(std::uint8_t{2}).put(0.0F).put(0.0F);
  // The 1 after the three texts marks a replay, and the two floats behind it exist only in that
  // case. Reading on without skipping them would take their bytes for the temperatures and the
  // weather.
  w.put(std::int32_t{2}).text("a").text("b").text("c").put(std::uint8_t{1}).put(1.0F).put(2.0F);
  w.put(0.0F).put(std::int8_t{-5}).put(std::int8_t{12}).put(std::uint8_t{0}).put(std::uint8_t{4});
  w.put(std::uint8_t{5});
  handle(w.take());
  // Temperatures are signed bytes, so below zero is possible.
  EXPECT_EQ(client.ambient_temp_c, -5);
  EXPECT_EQ(client.track_temp_c, 12);
  EXPECT_EQ(client.state.rain_level, 40);
  EXPECT_EQ(client.state.track_wetness, 50);
}

// A request needs the connection id, so nothing is queued before the registration. Afterwards a
// car without an entry queues one request, and once its entry has arrived it queues none.
TEST_F(AccMessages, UnknownCarQueuesOneEntryListRequest) {
  handle(car_update(1, {}, {}));
  EXPECT_TRUE(client.outbox.empty()) << "not registered yet";
  register_as(7);
  handle(car_update(1, {}, {}));
  handle(car_update(2, {}, {}));
  const std::vector<Bytes> one = {{10, 7, 0, 0, 0}};
  EXPECT_EQ(client.outbox, one) << "only while the outbox is empty";
  client.outbox.clear();
  handle(encode_demo_acc_entry_car(1, 10, "", "Costa"));
  handle(car_update(1, {}, {}));
  EXPECT_TRUE(client.outbox.empty()) << "car 1 is known now";
}

// The displayed name is that of the current driver, with first and last name joined. A driver
// index beyond the list falls back to the first driver, and an empty list gives an empty name.
TEST_F(AccMessages, EntryListCar) {
  struct Driver {
    const char* first;
    const char* last;
  };
  // Builds an entry for car 8 with a chosen driver index and list. The part before the drivers
  // takes 20 bytes with this team name.
  const auto entry = [](std::uint8_t current, const std::vector<Driver>& drivers) {
    MessageWriter w(kAccEntryListCar);
    w.put(std::uint16_t{8}).put(std::uint8_t{0}).text("Works").put(std::int32_t{91});
    w.put(std::uint8_t{0}).put(current).put(std::uint16_t{0});
    w.put(static_cast<std::uint8_t>(drivers.size()));
    for (const Driver& d : drivers)
      w.text(d.first).text(d.last).text("SHO").put(std::uint8_t{0}).put(std::uint16_t{0});
    return w.take();
  };
  struct Case {
    const char* why;
    Bytes message;
    std::string driver;
  };
  // In the last case the first driver takes bytes 20 to 39, and the cut at 44 falls right after
  // the second driver's first name. What was read is kept, and the missing last name leaves no
  // trailing space.
  const Case cases[] = {
      {"names joined by one space, outer spaces trimmed", entry(0, {{" Ann", "Smith "}}),
       "Ann Smith"},
      {"current driver 1", entry(1, {{"Ann", "Smith"}, {"Bo", "Lund"}}), "Bo Lund"},
      {"current driver 5 of two uses driver 0", entry(5, {{"Ann", "Smith"}, {"Bo", "Lund"}}),
       "Ann Smith"},
      {"no driver", entry(0, {}), ""},
      {"a list cut inside the second driver", cut(entry(1, {{"Ann", "Smith"}, {"Bo", "Lund"}}), 44),
       "Bo"},
  };
  for (const Case& c : cases) {
    handle(c.message);
    ASSERT_EQ(client.state.entries.count(8), 1u) << c.why;
    const AccEntry& e = client.state.entries.at(8);
    EXPECT_EQ(e.driver_name, c.driver) << c.why;
    EXPECT_EQ(e.team_name, "Works") << c.why;
    EXPECT_EQ(e.race_number, 91) << c.why;
  }
  handle(cut(entry(0, {}), 2));
  EXPECT_EQ(client.state.entries.count(8), 1u) << "2 bytes hold no car id: ignored";
  // Three bytes are the type and the car id, which is enough to identify the entry. It is replaced
  // as a whole, so the earlier name and team do not survive.
  handle(cut(entry(0, {}), 3));
  EXPECT_EQ(client.state.entries.at(8).driver_name, "");
  EXPECT_FALSE(client.state.entries.at(8).team_name) << "replaced by what the message holds";
}

// A length of 0, or a message one byte short of its 18, leaves the earlier 4,000 m in place. Gaps
// are worked out from this length, so a zero would spoil them.
TEST_F(AccMessages, TrackDataKeepsAPositiveLength) {
  handle(encode_demo_acc_track_data(4'000));
  EXPECT_EQ(client.state.track_length_m, 4'000);
  handle(encode_demo_acc_track_data(0));
  handle(cut(encode_demo_acc_track_data(5'000), 17));
  EXPECT_EQ(client.state.track_length_m, 4'000);
}

// An empty datagram has no type and does not count as heard. The others do, even where the type is
// unknown or nothing is done with it, but they change no data.
TEST_F(AccMessages, EmptyAndUnhandledDatagrams) {
  handle({});
  EXPECT_FALSE(client.state.last_message_at);
  handle({kAccEntryList, 1, 2});
  handle({kAccBroadcastingEvent});
  handle({200});
  EXPECT_TRUE(client.state.last_message_at);
  EXPECT_TRUE(client.state.cars.empty() && client.state.entries.empty() && client.outbox.empty());
}

TEST(AccMessageReader, AStringRunningPastTheEndIsSkippedByItsCount) {
  // Count 200 with 3 bytes left: no text, and the next field starts after the count.
  const Bytes message = {kAccTrackData, 200, 0, 0x2A, 0x01, 0x00};
  // The reader starts behind the type byte, so the first thing it reads here is the text's count.
  MessageReader r(message);
  EXPECT_FALSE(r.text());
  // The low byte comes first: 0x2A, 0x01 reads as 0x012A.
  EXPECT_EQ(r.read<std::uint16_t>(), 0x012A);
  EXPECT_EQ(r.read<std::uint8_t>(), 0);
  EXPECT_TRUE(r.at_end());
  EXPECT_FALSE(r.read<std::uint8_t>());
  const Bytes invalid_utf8 = {kAccTrackData, 2, 0, 0xFF, 'a'};
  // A byte that is not valid UTF-8 is replaced by U+FFFD, three bytes long, and the rest of the
  // text is kept. The expected text is split in two because a hex escape would otherwise take in
  // the letter a as a further digit.
  EXPECT_EQ(MessageReader(invalid_utf8).text(),
            "\xEF\xBF\xBD"
            "a");
}

// Plays the demo's messages through the real handler and on into a frame. The clock never moves,
// so every car stays fresh.
TEST(AccDemoMessages, TheDemoSessionReadsBack) {
  varnell_test::ManualClock clock;
  AccBroadcastClient client{AccBroadcastOptions{.clock = &clock}};
  const Bytes registration = encode_demo_acc_registration_result(1);
  const Bytes track = encode_demo_acc_track_data(4'000);
  EXPECT_EQ(registration.size(), 9u);
  EXPECT_EQ(track.size(), 18u);
  // The registration is needed for the status to be on, and the realtime update names car 4 as the
  // focused one.
  for (const Bytes& m : {registration, track, encode_demo_acc_realtime_update(10, 4, 0, 0)})
    handle_acc_broadcast_message(client, m);
  const char* last_names[] = {"Costa", "Lindqvist", "Moreau", "Demo Driver", "Tanaka", "Rossi"};
  for (std::uint16_t i = 0; i < 6; ++i) {
    handle_acc_broadcast_message(client,
                                 encode_demo_acc_entry_car(i + 1, i + 10, "", last_names[i]));
    DemoAccCar car;
    car.car_index = i + 1;
    car.position = i + 1;
    car.laps = 3;
    car.speed_kmh = 180;
    car.spline_position = 0.5F - 0.02F * i;
    car.best_lap_ms = 138'000 + 250 * i;
    handle_acc_broadcast_message(client, encode_demo_acc_car_update(car));
  }
  EXPECT_EQ(client.state.track_length_m, 4'000);
  EXPECT_EQ(client.state.race, RaceFlag::Race);
  EXPECT_EQ(client.state.cars.at(2).best_lap_ms, 138'250);
  // The demo sets the last lap 300 ms above the best: 138,250 + 300.
  EXPECT_EQ(client.state.cars.at(2).last_lap_ms, 138'550);

  GameFrame frame;
  apply_acc_broadcast(client, frame);
  EXPECT_EQ(*varnell_test::meta(frame, "acc.broadcasting"), "on");
  ASSERT_TRUE(frame.standings);
  ASSERT_EQ(frame.standings->size(), 6u);
  // Cars are sorted by position, so the fourth row is car 4, the focused one, with the number 3 +
  // 10 = 13.
  const auto& player = (*frame.standings)[3];
  EXPECT_EQ(player.name, "Demo Driver");
  EXPECT_TRUE(player.player);
  EXPECT_EQ(player.number, "13");
  EXPECT_EQ(varnell_test::value(frame, "race.carCount"), 6);
  EXPECT_EQ(varnell_test::value(frame, "weather.rain"), 0);
}

}  // namespace
}  // namespace varnell_core::games::acc_broadcast
