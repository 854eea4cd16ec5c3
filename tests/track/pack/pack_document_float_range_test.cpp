#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/paths.h"
#include "track/pack/pack_document.h"

namespace pk = varnell_core::track::pack;

namespace {

// Fuzz finding: a number beyond the 32-bit float range (1e39) read as infinity, the writer
// wrote it as null, and the document written back no longer read. Every coordinate and
// offset beyond the range is a reader's error; the largest float still reads and round-trips.
TEST(TrackPackDocument, NumbersBeyondTheFloatRangeAreRefused) {
  const std::string fixture =
      varnell_test::read_file(varnell_test::fixture("track/pack/f32_overflow_pack.json"));
  const std::string head =
      R"({"format":"orvane-track-pack","version":1,"game":"gt7","tracks":[{"id":"a","name":"A",)";
  const std::string texts[] = {
      fixture,
      head + R"("center":[[0,-1e39]]}]})",
      head + R"("center":[[0,0]],"left":[-3.5e38]}]})",
      head + R"("center":[[0,0]],"wallRight":[1e300]}]})",
      head + R"("labels":[{"name":"T1","x":1e39,"z":0}]}]})",
      head + R"("labels":[{"name":"T1","x":0,"z":-1e39}]}]})",
  };
  for (const auto& text : texts) {
    const auto pack = pk::decode_track_pack(text);
    ASSERT_FALSE(pack) << text;
    EXPECT_TRUE(pack.error().starts_with("invalid track pack: invalid value: floating point"))
        << pack.error();
    EXPECT_NE(pack.error().find("expected a finite f32"), std::string::npos) << pack.error();
  }

  const auto largest =
      pk::decode_track_pack(head + R"("center":[[3.4028234e38,-3.4028234e38]]}]})");
  ASSERT_TRUE(largest) << largest.error();
  EXPECT_EQ(largest->tracks[0].center[0].x, std::numeric_limits<float>::max());
  const auto again = pk::decode_track_pack(pk::encode_track_pack_json(*largest));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *largest);
}

}  // namespace
