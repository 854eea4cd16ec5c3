// The two readers: which copies give a record, which records they take, and the clamped
// counts of outside data.
#include <gtest/gtest.h>

#include <cstring>

#include "games/lmu/lmu_memory.h"
#include "support/lmu_images.h"

namespace varnell_core::games::lmu {
namespace {

using demo::kDemoLmuGameVersion;
using demo::kDemoLmuPlayerId;

using varnell_test::block_header;
using varnell_test::block_telemetry;
using varnell_test::block_vehicle;
using varnell_test::ImageWriter;

// The vehicle id is at offset 0 of both record types, so the same read serves telemetry and
// scoring.
std::int32_t telemetry_id(const LmuRecord& r) { return field_or<std::int32_t>(r.telemetry, 0, 0); }
// -1 stands for a record without player scoring, so a failed comparison shows that case.
std::int32_t player_id(const LmuRecord& r) {
  return r.player_scoring ? field_or<std::int32_t>(*r.player_scoring, 0, 0) : -1;
}

// The size is a minimum: one byte less is refused, extra bytes are ignored. A complete block is
// still refused while its ready byte is 0.
TEST(LmuBlock, RefusesShortCopiesAndAnUnreadyBlock) {
  std::vector<std::uint8_t> block = varnell_test::demo_lmu_block();
  ASSERT_TRUE(read_lmu_block(block));
  EXPECT_FALSE(read_lmu_block(std::span(block).first(block::kSize - 1)));
  EXPECT_FALSE(read_lmu_block({}));
  block.resize(block::kSize + 100, 0xFF);  // a longer view: its first 324,820 bytes count
  EXPECT_TRUE(read_lmu_block(block));
  block[block::kReady] = 0;
  EXPECT_FALSE(read_lmu_block(block));
}

// The block has 104 telemetry records, so index 200 is brought down to 103. The id 4242 written
// there shows which record was taken; index 2 then shows that a valid index is used as it stands.
TEST(LmuBlock, PlayerIndexIsCappedAtTheLastRecord) {
  std::vector<std::uint8_t> block = varnell_test::demo_lmu_block();
  ImageWriter(block).put<std::int32_t>(block_telemetry(103), 4242);
  block[block::kPlayerIndex] = 200;
  const auto record = read_lmu_block(block);
  ASSERT_TRUE(record);
  EXPECT_EQ(telemetry_id(*record), 4242);
  block[block::kPlayerIndex] = 2;
  EXPECT_EQ(telemetry_id(*read_lmu_block(block)), kDemoLmuPlayerId);
}

// The position tells which record was chosen: record 0 is in first place and record 1 in second.
TEST(LmuBlock, PlayerScoringByPlayerByteElseByVehicleId) {
  std::vector<std::uint8_t> block = varnell_test::demo_lmu_block();
  ImageWriter out(block);
  // The player byte wins over a matching id in an earlier record.
  out.put<std::int32_t>(block_vehicle(0) + veh::kId, kDemoLmuPlayerId);
  EXPECT_EQ(read_lmu_block(block)->player_scoring->at(veh::kPosition), 2);
  // Without any player byte, the first record with the telemetry's id.
  out.put<std::uint8_t>(block_vehicle(1) + veh::kIsPlayer, 0);
  EXPECT_EQ(read_lmu_block(block)->player_scoring->at(veh::kPosition), 1);
  // Neither: absent.
  out.put<std::int32_t>(block_vehicle(0) + veh::kId, 7);
  out.put<std::int32_t>(block_vehicle(1) + veh::kId, 43);
  EXPECT_FALSE(read_lmu_block(block)->player_scoring);
  // A record beyond the vehicle count is not searched.
  out.put<std::int32_t>(block_vehicle(3) + veh::kId, kDemoLmuPlayerId);
  EXPECT_FALSE(read_lmu_block(block)->player_scoring);
}

// A count of 1,000 is cut to the 104 records the block can hold. A negative count means no
// vehicles: standings and player scoring are absent, but the block still gives a record.
TEST(LmuBlock, VehicleCountIsClamped) {
  std::vector<std::uint8_t> block = varnell_test::full_field_lmu_block();
  ImageWriter out(block);
  out.put<std::int32_t>(block_header(hdr::kVehicleCount), 1'000);
  auto record = read_lmu_block(block);
  ASSERT_TRUE(record && record->standings);
  EXPECT_EQ(record->standings->size(), 104u);
  out.put<std::int32_t>(block_header(hdr::kVehicleCount), -5);
  record = read_lmu_block(block);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->standings);
  EXPECT_FALSE(record->player_scoring);
  EXPECT_EQ(record->game_version, kDemoLmuGameVersion);
}

// Both images hold the same demo data, so the two readers must pick equal records. Only the
// version differs: the pair gives 0, which the parser treats as having the extended fields.
TEST(Rf2Maps, ReadsThePlayersRecordsFromThePair) {
  const auto block = varnell_test::demo_lmu_block();
  const auto pair = varnell_test::demo_rf2_pair();
  const auto from_pair = read_rf2_maps(pair.telemetry, pair.scoring);
  const auto from_block = read_lmu_block(block);
  ASSERT_TRUE(from_pair && from_block);
  EXPECT_EQ(from_pair->telemetry, from_block->telemetry);
  EXPECT_EQ(from_pair->scoring_info, from_block->scoring_info);
  EXPECT_EQ(from_pair->player_scoring, from_block->player_scoring);
  EXPECT_EQ(from_pair->standings, from_block->standings);
  EXPECT_EQ(from_pair->game_version, 0);
}

// Unlike the block reader, this one gives no record at all when the player's vehicle or its
// telemetry cannot be found.
TEST(Rf2Maps, RefusedPairs) {
  const auto good = varnell_test::demo_rf2_pair();
  struct Case {
    const char* why;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(varnell_test::Rf2Pair&);
  };
  const Case cases[] = {
      {"scoring copy shorter than 560 bytes", [](auto& p) { p.scoring.resize(559); }},
      {"1,000-byte scoring copy: no complete vehicle record",
       [](auto& p) { p.scoring.resize(1'000); }},
      {"telemetry copy shorter than 16 bytes", [](auto& p) { p.telemetry.resize(15); }},
      {"telemetry count 0", [](auto& p) { ImageWriter(p.telemetry).put<std::int32_t>(12, 0); }},
      {"telemetry count negative",
       [](auto& p) { ImageWriter(p.telemetry).put<std::int32_t>(12, -3); }},
      {"the player's record lies past the telemetry count",
       [](auto& p) { ImageWriter(p.telemetry).put<std::int32_t>(12, 2); }},
      {"the player's record is cut by the copy's end", [](auto& p) { p.telemetry.pop_back(); }},
      {"no vehicle is the player's",
       [](auto& p) { p.scoring[rf2::kVehicleScoring + kVehicleScoringSize + veh::kIsPlayer] = 0; }},
      {"vehicle count negative",
       [](auto& p) {
         // Here a negative count refuses the pair, whereas the block reader would still give a
         // record without standings.
         ImageWriter(p.scoring).put<std::int32_t>(rf2::kScoringHeader + hdr::kVehicleCount, -1);
       }},
  };
  // Shows that the unchanged pair is accepted; otherwise the refusals below would prove nothing
  // about the single change each case makes.
  ASSERT_TRUE(read_rf2_maps(good.telemetry, good.scoring));
  for (const Case& c : cases) {
    // Works on a fresh copy, so one case's change does not reach the next.
    auto pair = good;
    c.change(pair);
    EXPECT_FALSE(read_rf2_maps(pair.telemetry, pair.scoring)) << c.why;
  }
}

TEST(Rf2Maps, VehicleCountOf200ReadsAtMost128Records) {
  auto pair = varnell_test::full_field_rf2_pair();
  // 130 complete records in the copy, the count says 200.
  pair.scoring.resize(rf2::kVehicleScoring + kVehicleScoringSize * 130, 0);
  // Created only after the resize, which may move the vector's bytes.
  ImageWriter out(pair.scoring);
  // The resize added zeroed bytes. Records 128 and 129 get real contents, so that the limit of 128
  // leaves them out and not their being empty.
  for (std::size_t i = 128; i < 130; ++i)
    varnell_test::put_field_vehicle(out, rf2::kVehicleScoring + kVehicleScoringSize * i, i, 1);
  out.put<std::int32_t>(rf2::kScoringHeader + hdr::kVehicleCount, 200);
  const auto record = read_rf2_maps(pair.telemetry, pair.scoring);
  ASSERT_TRUE(record && record->standings);
  EXPECT_EQ(record->standings->size(), 128u);
  EXPECT_EQ(player_id(*record), 101);
  EXPECT_EQ(telemetry_id(*record), 101) << "the last of 128 telemetry records";

  // Only the records wholly inside the copy count: 10 and a half.
  pair.scoring.resize(rf2::kVehicleScoring + kVehicleScoringSize * 10 + 300);
  // The 300 bytes after the tenth record are less than a full one and are dropped. The player must
  // be among the ten, since a pair without the player's vehicle is refused.
  EXPECT_EQ(read_rf2_maps(pair.telemetry, pair.scoring)->standings->size(), 10u);
}

}  // namespace
}  // namespace varnell_core::games::lmu
