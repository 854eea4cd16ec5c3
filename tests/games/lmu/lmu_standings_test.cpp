// Standings of the vehicle scoring records: one vehicle's fields, classes, race and
// non-race sessions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "games/lmu/lmu_memory.h"
#include "support/lmu_images.h"

namespace varnell_core::games::lmu {
namespace {

using varnell_test::ImageWriter;

// A header and vehicle records written field by field.
struct Field {
  // Zeroed, so a header field that the constructor or a test does not set reads as 0.
  std::vector<std::uint8_t> header = std::vector<std::uint8_t>(kScoringHeaderSize, 0);
  // Each record has its own buffer, so a test can change or shorten one without moving the others.
  std::vector<std::vector<std::uint8_t>> vehicles;

  // The session number decides between race and non-race gaps. With a lap length of 1000,
  // distances on the lap can be turned into fractions.
  explicit Field(std::int32_t session, std::size_t n) {
    ImageWriter(header)
        .put<std::int32_t>(hdr::kSession, session)
        .put<double>(hdr::kLapLength, 1000);
    for (std::size_t i = 0; i < n; ++i) {
      vehicles.emplace_back(kVehicleScoringSize, 0);
      // Offset 0, because each buffer holds just one record; i makes the vehicles differ in
      // position, name and times.
      varnell_test::put_field_vehicle(ImageWriter(vehicles.back()), 0, i, 1);
    }
  }
  // The writer works on the stored bytes, so its changes show in the next call of standings().
  ImageWriter vehicle(std::size_t i) { return ImageWriter(vehicles[i]); }
  // Builds the spans anew on each call, so they match the current buffers. The result is empty
  // when no vehicle has a position.
  std::optional<std::vector<model::CarStanding>> standings() const {
    std::vector<std::span<const std::uint8_t>> spans(vehicles.begin(), vehicles.end());
    return build_lmu_standings(spans, header);
  }
};

// The gap of 95.0625 s is 95,062.5 ms and rounds to 95,063. Finish status 2 marks the car as out,
// and a negative lap distance gives no lap fraction instead of one clamped to 0.
TEST(LmuCarStanding, FieldsOfARaceRecord) {
  Field field(10, 3);
  field.vehicle(2)
      .put<std::int32_t>(veh::kLapsBehindLeader, 1)
      .put<double>(veh::kTimeBehindLeader, 95.0625)  // halves away from zero
      .put<std::uint8_t>(veh::kFinishStatus, 2)
      .put<std::uint8_t>(veh::kInPits, 1)
      .put<double>(veh::kLapDistance, -1);
  // Filled by the call: a record that gives a standing adds its class name here, besides putting
  // it in the standing.
  std::set<std::string> classes;
  const auto car = lmu_car_standing(field.vehicles[2], field.header, true, classes);
  ASSERT_TRUE(car);
  EXPECT_EQ(car->position, 3u);
  EXPECT_EQ(car->name, "Driver 2");
  EXPECT_EQ(car->team, "Demo Hypercar");
  EXPECT_EQ(car->class_, "Hypercar");
  EXPECT_EQ(car->laps, 5u);
  EXPECT_EQ(car->pitStops, 1u);
  EXPECT_EQ(car->bestLapMs, 210'250);
  EXPECT_EQ(car->lastLapMs, 211'250);
  EXPECT_EQ(car->gapMs, 95'063);
  EXPECT_EQ(car->intervalMs, 1'250);
  EXPECT_EQ(car->lapsDown, 1u);
  EXPECT_TRUE(car->inPit);
  EXPECT_TRUE(car->out);
  EXPECT_FALSE(car->player);
  EXPECT_FALSE(car->lapFraction) << "negative distance";
  EXPECT_EQ(car->x, 12.0F);
  EXPECT_EQ(car->z, -22.0F);
  EXPECT_FALSE(car->number || car->classPosition || car->tyre || car->tyreAgeLaps);
  EXPECT_EQ(classes, std::set<std::string>{"Hypercar"});

  // The car ahead a lap away: no interval. The leader: gap 0.
  field.vehicle(2).put<std::int32_t>(veh::kLapsBehindNext, 1);
  EXPECT_FALSE(lmu_car_standing(field.vehicles[2], field.header, true, classes)->intervalMs);
  // The leader's gap is a present 0, not an absent value.
  EXPECT_EQ(lmu_car_standing(field.vehicles[0], field.header, true, classes)->gapMs, 0.0);
}

TEST(LmuCarStanding, RecordsThatGiveNone) {
  Field field(10, 1);
  std::set<std::string> classes;
  const std::span<const std::uint8_t> record = field.vehicles[0];
  EXPECT_FALSE(lmu_car_standing(record.first(199), field.header, true, classes));
  EXPECT_TRUE(lmu_car_standing(record.first(200), field.header, true, classes))
      << "a record cut after its position still counts; later fields are absent";
  field.vehicle(0).put<std::uint8_t>(veh::kPosition, 0);
  EXPECT_FALSE(lmu_car_standing(field.vehicles[0], field.header, true, classes));
  EXPECT_EQ(classes.size(), 1u) << "only records that give a standing add their class";
}

// Only the exact origin (0, 0) counts as no position; a single 0 is a normal coordinate. The two
// coordinates stand or fall together: a NaN, or a value too large for single precision such as
// 1e300, drops both.
TEST(LmuCarStanding, WorldPosition) {
  struct Case {
    double x, z;
    bool kept;
  };
  const Case cases[] = {{0, 0, false},
                        {0, 5, true},
                        {-3, 0, true},
                        {1e300, 1, false},
                        {std::numeric_limits<double>::quiet_NaN(), 1, false}};
  for (const Case& c : cases) {
    Field field(10, 1);
    field.vehicle(0).put<double>(veh::kWorldX, c.x).put<double>(veh::kWorldZ, c.z);
    std::set<std::string> classes;
    const auto car = lmu_car_standing(field.vehicles[0], field.header, true, classes);
    EXPECT_EQ(car->x.has_value(), c.kept) << c.x << ", " << c.z;
    EXPECT_EQ(car->z.has_value(), c.kept) << c.x << ", " << c.z;
  }
}

// The class is kept only when the field has at least two different class names, and is removed
// from every car otherwise.
TEST(LmuStandings, ClassesOnlyInAMultiClassField) {
  Field two(10, 2);  // Hypercar and LMGT3
  auto cars = two.standings();
  ASSERT_TRUE(cars);
  EXPECT_EQ((*cars)[0].class_, "Hypercar");
  EXPECT_EQ((*cars)[1].class_, "LMGT3");

  Field one(10, 2);
  one.vehicle(1).text(veh::kClassName, 32, "Hypercar");
  cars = one.standings();
  for (const auto& car : *cars) EXPECT_FALSE(car.class_);

  // Two empty names are one and the same name, so this is not a multi-class field either.
  Field empty(10, 2);
  empty.vehicle(0).text(veh::kClassName, 32, "");
  empty.vehicle(1).text(veh::kClassName, 32, "");
  cars = empty.standings();
  for (const auto& car : *cars) EXPECT_FALSE(car.class_);

  // One named class and one empty name are two names: the named class stays.
  Field mixed(10, 2);
  mixed.vehicle(1).text(veh::kClassName, 32, "");
  cars = mixed.standings();
  EXPECT_EQ((*cars)[0].class_, "Hypercar");
  // Being in a multi-class field does not give a car with an empty name a class.
  EXPECT_FALSE((*cars)[1].class_);
}

TEST(LmuStandings, SortedAndUnclassifiedSkipped) {
  Field field(10, 3);
  // The positions run against the record order, so the result shows sorting by position: record 2,
  // then record 0. Record 1 has position 0 and is skipped.
  field.vehicle(0).put<std::uint8_t>(veh::kPosition, 3);
  field.vehicle(2).put<std::uint8_t>(veh::kPosition, 1);
  field.vehicle(1).put<std::uint8_t>(veh::kPosition, 0);
  auto cars = field.standings();
  ASSERT_TRUE(cars);
  ASSERT_EQ(cars->size(), 2u);
  EXPECT_EQ((*cars)[0].name, "Driver 2");
  EXPECT_EQ((*cars)[1].name, "Driver 0");
  field.vehicle(0).put<std::uint8_t>(veh::kPosition, 0);
  field.vehicle(2).put<std::uint8_t>(veh::kPosition, 0);
  // With no car left the result is an empty optional, not an empty list.
  EXPECT_FALSE(field.standings()) << "no standing at all";
}

TEST(LmuStandings, NonRaceSessionGapsFromBestLaps) {
  Field field(5, 3);
  // Two laps behind in each record, so the absent lapsDown below shows that the field is ignored
  // outside a race.
  for (std::size_t i = 0; i < 3; ++i) field.vehicle(i).put<std::int32_t>(veh::kLapsBehindLeader, 2);
  const auto cars = field.standings();
  ASSERT_TRUE(cars);
  ASSERT_EQ(cars->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const CarStanding& car = (*cars)[i];
    // The best laps are 210, 210.125 and 210.25 s, which give gaps of 0, 125 and 250 ms.
    EXPECT_FALSE(car.lapsDown) << i;
    // 210 + i/8 s best laps: 125 ms apart, from the first car's.
    EXPECT_EQ(car.gapMs, 125.0 * static_cast<double>(i)) << i;
  }
  EXPECT_EQ((*cars)[1].intervalMs, 125.0) << "filled from the best-lap gaps";

  // Race sessions 10 to 13 use the game's gaps.
  for (std::int32_t session : {10, 13}) {
    // The two ends of the race range. The records' own gap for the third car is 2,500 ms, ten
    // times its best-lap gap, so the source of the number is clear.
    Field race(session, 3);
    EXPECT_EQ((*race.standings())[2].gapMs, 2'500.0) << session;
  }
  // One past the range: the same records fall back to the best-lap gap of 250 ms.
  Field practice(14, 3);
  EXPECT_EQ((*practice.standings())[2].gapMs, 250.0);
}

}  // namespace
}  // namespace varnell_core::games::lmu
