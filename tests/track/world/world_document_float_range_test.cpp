#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/paths.h"
#include "track/world/world_document.h"

namespace world = varnell_core::track::world;

namespace {

// Fuzz finding: a number beyond the 32-bit float range (1e39) read as infinity, the writer
// wrote it as null, and the document written back no longer read. Every coordinate and
// width beyond the range is a reader's error, in the object and the array form; the largest
// float still reads and round-trips.
TEST(WorldDocument, NumbersBeyondTheFloatRangeAreRefused) {
  const std::string fixture =
      varnell_test::read_file(varnell_test::fixture("track/world/f32_overflow_world.json"));
  const std::string head = R"({"format":"orvane-world-tracks","version":1,"built":"","tracks":[)";
  const std::string texts[] = {
      fixture,
      head + R"({"id":"a","name":"b","closed":true,"center":[[0,-1e39]],"left":[1],"right":[2]}]})",
      head + R"({"id":"a","name":"b","closed":true,"center":[[0,0]],"left":[1e300],"right":[2]}]})",
      head + R"(["a","b",false,[[0,0]],[1],[-3.5e38]]]})",
  };
  for (const auto& text : texts) {
    const auto pack = world::decode_world_pack(text);
    ASSERT_FALSE(pack) << text;
    EXPECT_TRUE(pack.error().starts_with("invalid world tracks: invalid value: floating point"))
        << pack.error();
    EXPECT_NE(pack.error().find("expected a finite f32"), std::string::npos) << pack.error();
  }

  const auto largest =
      world::decode_world_pack(head + R"(["a","b",false,[[3.4028234e38,0]],[3.4028234e38],[0]]]})");
  ASSERT_TRUE(largest) << largest.error();
  EXPECT_EQ(largest->tracks[0].center[0].x, std::numeric_limits<float>::max());
  const auto again = world::decode_world_pack(world::encode_world_pack_json(*largest));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *largest);
}

}  // namespace
