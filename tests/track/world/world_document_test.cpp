/*
 * Checks how a world pack becomes JSON text or gzip bytes and how it is read back. A sample pack
 * is written and compared with exact text or decoded again, while handwritten JSON goes straight
 * to the reader to pin down what it accepts. Failures come back as values holding a message, so
 * the tests compare texts as well as outcomes. Decoding and support are separate steps: a document
 * can decode and still be turned down by supported_world_pack.
 */
#include "track/world/world_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "codec/gzip.h"
#include "json/json.h"

namespace varnell_core::track::world {
namespace {

// Mixes fractions that have no exact float form, whole numbers and empty width lists, so one pack
// covers the writer's number and array cases.
WorldPack sample_pack() {
  WorldPack pack;
  pack.built = "2026-11-01";
  pack.tracks.push_back({"rcd:Monza",
                         "Autodromo Nazionale Monza",
                         true,
                         {{-1347.3f, 0.1f}, {2.3f, -2.3f}},
                         {6.0f, 5.5f},
                         {4.0f, 4.5f}});
  pack.tracks.push_back({"rcd:Spa", "Circuit de Spa-Francorchamps", false, {{1, 2}}, {}, {}});
  return pack;
}

// A view, not a copy: the string must outlive the span. A literal argument makes a temporary
// string that lasts until the end of the calling statement.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WorldDocument, WritesCompactJsonInKeyOrder) {
  // Floats are written with the fewest digits that identify them: -1347.3f appears as -1347.3, not
  // as its widened value -1347.300048828125. Whole numbers keep a fraction, so 1 becomes 1.0.
  EXPECT_EQ(encode_world_pack_json(sample_pack()),
            R"({"format":"orvane-world-tracks","version":1,"built":"2026-11-01","tracks":[)"
            R"({"id":"rcd:Monza","name":"Autodromo Nazionale Monza","closed":true,)"
            R"("center":[[-1347.3,0.1],[2.3,-2.3]],"left":[6.0,5.5],"right":[4.0,4.5]},)"
            R"({"id":"rcd:Spa","name":"Circuit de Spa-Francorchamps","closed":false,)"
            R"("center":[[1.0,2.0]],"left":[],"right":[]}]})");
}

TEST(WorldDocument, GzipRoundTripIsStableAndHeaderless) {
  const auto gz = encode_world_pack_gz(sample_pack());
  ASSERT_TRUE(gz);
  // The fixed gzip header takes 10 bytes, so this guards the indexing below.
  ASSERT_GT(gz->size(), 10u);
  EXPECT_EQ((*gz)[0], 0x1f);
  EXPECT_EQ((*gz)[3], 0);                                   // no flags: no file name
  EXPECT_EQ((*gz)[4] | (*gz)[5] | (*gz)[6] | (*gz)[7], 0);  // modification time 0
  EXPECT_EQ(*gz, *encode_world_pack_gz(sample_pack()));
  const auto back = decode_world_pack_gz(*gz);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, sample_pack());
}

TEST(WorldDocument, ReadsTheArrayFormAndAnyNumber) {
  // Fields go by position here, in the key order of the object form. Integers and exponents are
  // read as floats, so 3e2 gives 300.
  const auto pack = decode_world_pack(
      R"(["orvane-world-tracks",1,"b",[["rcd:X","X",true,[[1,2.25],[3e2,-4]],[1],[2,3]]]])");
  ASSERT_TRUE(pack) << pack.error();
  ASSERT_EQ(pack->tracks.size(), 1u);
  const auto& t = pack->tracks[0];
  EXPECT_EQ(t.id, "rcd:X");
  EXPECT_EQ(t.center, (std::vector<WorldPoint>{{1, 2.25f}, {300, -4}}));
  EXPECT_EQ(t.left, std::vector<float>{1});
  EXPECT_EQ(t.right, (std::vector<float>{2, 3}));
  EXPECT_TRUE(supported_world_pack(*pack));
}

TEST(WorldDocument, ReadingErrors) {
  const std::string track =
      R"({"id":"a","name":"b","closed":true,"center":[],"left":[],"right":[]})";
  const std::string head = R"("format":"orvane-world-tracks","version":1,"built":"")";
  const std::string good = "{" + head + R"(,"tracks":[)" + track + "]}";
  // These two must read, so that each bad text below fails through its own change and not through
  // the shared pieces. The second also shows that an unknown key is skipped.
  ASSERT_TRUE(decode_world_pack(good));
  ASSERT_TRUE(decode_world_pack("{" + head + R"(,"extra":5,"tracks":[]})"));
  const std::string bad[] = {
      "{" + head + "}",                                               // no tracks
      R"({"format":"orvane-world-tracks","version":1,"tracks":[]})",  // no built
      "{" + head + R"(,"built":"x","tracks":[]})",                    // built twice
      "{" + head + R"(,"tracks":[{"id":"a","name":"b","closed":true,"center":[],"left":[]}]})",
      "{" + head +
          R"(,"tracks":[{"id":"a","name":"b","closed":true,"center":[[1,2,3]],"left":[],"right":[]}]})",
      "{" + head +
          R"(,"tracks":[{"id":"a","name":"b","closed":1,"center":[],"left":[],"right":[]}]})",
      R"(["orvane-world-tracks",1,"b"])",  // short array
      "{" + head + R"(,"tracks":[]} x)",   // trailing text
      R"({"format":"orvane-world-tracks","version":-1,"built":"","tracks":[]})",
  };
  for (const auto& text : bad) {
    const auto pack = decode_world_pack(text);
    ASSERT_FALSE(pack) << text;
    EXPECT_EQ(pack.error().rfind("invalid world tracks: ", 0), 0u) << pack.error();
    // The reader alone gives the same fault without the loaders' prefix.
    const auto read = world_pack_from_json(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ("invalid world tracks: " + json::json_error_text(read.error()), pack.error());
  }
}

TEST(WorldDocument, OtherFormatsAndVersionsDecodeButAreNotSupported) {
  for (const char* text :
       {R"({"format":"orvane-track-pack","version":1,"built":"","tracks":[]})",
        R"({"format":"orvane-world-tracks","version":2,"built":"","tracks":[]})"}) {
    const auto pack = decode_world_pack(text);
    ASSERT_TRUE(pack) << text;
    EXPECT_FALSE(supported_world_pack(*pack)) << text;
  }
}

TEST(WorldDocument, RefusesMoreThan64MiBInflated) {
  // Valid JSON followed by white space just past the cap: a small stream, a large document.
  std::string text = R"({"format":"orvane-world-tracks","version":1,"built":"","tracks":[]})";
  text.resize(kMaxWorldDocumentBytes + 1, ' ');
  const auto gz = codec::gzip_compress(bytes_of(text), 1);
  ASSERT_TRUE(gz);
  // The stream itself stays under 1 MiB, so the refusal below comes from the inflated size.
  ASSERT_LT(gz->size(), 1u << 20);
  const auto pack = decode_world_pack_gz(*gz);
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error(), "document is too large");
  EXPECT_EQ(decode_world_pack(text).error(), "document is too large");
}

TEST(WorldDocument, BrokenGzipFails) {
  auto gz = *encode_world_pack_gz(sample_pack());
  // Half the stream has lost its end and the trailing checksum and length.
  gz.resize(gz.size() / 2);
  EXPECT_FALSE(decode_world_pack_gz(gz));
  EXPECT_FALSE(decode_world_pack_gz(bytes_of("not gzip at all")));
}

}  // namespace
}  // namespace varnell_core::track::world
