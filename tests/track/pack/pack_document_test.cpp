/*
 * Checks the JSON and gzip forms of a track pack, the merge of two packs and the built-in gt7
 * pack. Text is decoded into a TrackPack, compared field by field, then encoded again and held
 * against the expected text or bytes, so reader and writer are tested against each other. Faults
 * are recognised by the text of the returned error. The merge tests build small packs in memory
 * and use the left offsets as marks that show which entry survived. No state is shared between the
 * tests.
 */
#include "track/pack/pack_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codec/gzip.h"
#include "support/paths.h"
#include "track/pack/builtin_pack.h"
#include "track/pack/pack_builders.h"

namespace pk = varnell_core::track::pack;
namespace codec = varnell_core::codec;
using varnell_test::pack::pack_of;
using varnell_test::pack::with_edges;

namespace {

std::string fixture_text(const std::string& name) {
  return varnell_test::read_file(varnell_test::fixture("track/pack/" + name));
}

// Folds both outcomes into one string, so a table of cases can compare texts without unpacking the
// result. A document that reads gives "ok", which none of the expected error texts begins with.
std::string decode_error(std::string_view text) {
  auto pack = pk::decode_track_pack(text);
  return pack ? "ok" : pack.error();
}

// Compresses at level 6, while the pack writer's own streams are checked for maximum compression.
// The reader therefore also meets a stream that its own writer did not make.
std::vector<std::uint8_t> gzip_of(std::string_view text) {
  return codec::gzip_compress(
             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 6)
      .value();
}

// Overwrites the left list after with_edges has filled the track, keeping one offset per centre
// point. The value is a tag: base entries carry -5 and overlay entries -1, -7 or -9, so left[0]
// tells after a merge which one was kept.
pk::PackTrack edged(std::string id, std::string updated, float left = -5) {
  auto t = with_edges(varnell_test::pack::loop_track(std::move(id), 3), std::move(updated));
  t.left.assign(t.center.size(), left);
  return t;
}

// Every optional list, labels, a reversed entry, f32 texts (-1347.3, -0.0, 12.0): the
// canonical compact text is written back byte for byte, through gzip too.
TEST(TrackPackDocument, SurveyedPackRoundTripsByteForByte) {
  const std::string text = fixture_text("surveyed_pack.json");
  const auto pack = pk::decode_track_pack(text);
  // A fatal check, because the lines below dereference the pack and index its tracks.
  ASSERT_TRUE(pack) << pack.error();
  ASSERT_EQ(pack->tracks.size(), 2u);
  const auto& monza = pack->tracks[0];
  EXPECT_EQ(monza.center[1], (pk::PackCenterPoint{-1347.3f, 12.0f}));
  // The sign bit is asked for directly, since -0.0f == 0.0f would hold even if the reader had lost
  // the sign.
  EXPECT_TRUE(std::signbit(monza.center[2].z));
  EXPECT_EQ(monza.labels[0], (pk::PackLabel{"Prima Variante", -430.4f, -507.6f}));
  EXPECT_TRUE(pk::has_edges(monza));
  EXPECT_EQ(pack->tracks[1].reverseOf, std::optional<std::string>("gt7:e6817f"));

  // Comparing whole texts also pins key order, spacing and the shortest form of each float;
  // comparing decoded packs would miss a change in any of these.
  EXPECT_EQ(pk::encode_track_pack_json(*pack), text);
  const auto bytes = pk::encode_track_pack_gz(*pack).value();
  const auto again = pk::decode_track_pack_gz(bytes);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *pack);
  // gzip member: deflate, no flags (no name, no comment), modification time 0, level 9.
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes[3], 0);
  // A fixed modification time makes the bytes depend on the pack alone. The comparison with the
  // embedded stream in the built-in pack test needs this.
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 8)),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(bytes[8], 2);  // XFL: maximum compression
}

// Keys stand in another order than the writer's, an unknown object is passed over, and spaces,
// tabs and line ends may follow the document.
TEST(TrackPackDocument, AbsentOptionalKeysTakeDefaultsAndAreWrittenAsTheFormatSays) {
  const auto pack = pk::decode_track_pack(
      R"({"version":1,"game":"gt7","format":"orvane-track-pack","extra":{"x":1},)"
      R"("tracks":[{"id":"gt7:1","name":"A","center":[[1,2]]}]} )"
      "\t\r\n");
  ASSERT_TRUE(pack) << pack.error();
  EXPECT_EQ(pack->built, "");
  const auto& t = pack->tracks.at(0);
  EXPECT_EQ(t.layout, "");
  EXPECT_FALSE(t.closed);
  EXPECT_EQ(t.updated, "");
  EXPECT_FALSE(t.reverseOf);
  // Shows which defaults are written: built, layout and closed appear even when empty or false,
  // while updated, reverseOf, the labels and the offset lists are left out. Whole numbers gain a
  // decimal, so 1 comes back as 1.0.
  EXPECT_EQ(pk::encode_track_pack_json(*pack),
            R"({"format":"orvane-track-pack","version":1,"game":"gt7","built":"","tracks":[)"
            R"({"id":"gt7:1","name":"A","layout":"","closed":false,"center":[[1.0,2.0]]}]})");

  // Even the track list may be missing; format, version and game are enough for a document.
  const auto empty =
      pk::decode_track_pack(R"({"format":"orvane-track-pack","version":1,"game":"gt7"})");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->tracks.empty());
  EXPECT_EQ(empty->built, "");
}

TEST(TrackPackDocument, ReaderFaultsHaveTheirTexts) {
  // Leaves the tracks array open, so each case that uses it must close the track, the array and
  // the document itself.
  const std::string head = R"({"format":"orvane-track-pack","version":1,"game":"gt7","tracks":[)";
  struct Case {
    std::string text;
    std::string error_start;
  };
  // A wrong format and a wrong version share one text, apart from the "invalid track pack" family
  // used for malformed input. Duplicate keys are refused both in the document and inside a track,
  // even where the two values differ, instead of letting the last one win.
  const Case cases[] = {
      {R"({"format":"orvane-track-pack","version":2,"game":"gt7"})", "unsupported track pack"},
      {R"({"format":"other","version":1,"game":"gt7"})", "unsupported track pack"},
      {R"({"format":"orvane-track-pack","version":1})", "invalid track pack: missing field `game`"},
      {head + R"({"id":"a","name":"A","center":[[1,2,3]]}]})",
       "invalid track pack: invalid length"},
      {head + R"({"id":"a","name":"A","left":[1.5,null]}]})",
       "invalid track pack: invalid type: null"},
      {R"({"format":"orvane-track-pack","version":1,"game":"gt7"} x)", "invalid track pack: "},
      {R"({"format":"orvane-track-pack","version":1,"game":"gt7","game":"f1"})",
       "invalid track pack: duplicate field `game`"},
      {head + R"({"id":"a","name":"A","closed":true,"closed":false}]})",
       "invalid track pack: duplicate field `closed`"},
      {"", "invalid track pack: "},
      {"[1", "invalid track pack: "},
  };
  for (const auto& c : cases) {
    const std::string error = decode_error(c.text);
    EXPECT_TRUE(error.starts_with(c.error_start)) << c.text << " -> " << error;
    EXPECT_NE(error, "ok") << c.text;
  }
  // The reader's position is part of the text.
  EXPECT_NE(decode_error(R"({"format":"orvane-track-pack","version":1,"game":"gt7"} x)")
                .find(" at line 1 column "),
            std::string::npos);
}

// Mended fault: documents were inflated without a limit. Neither the JSON, nor the
// compressed stream, nor what it inflates to may pass the cap (64 MiB; smaller caps below
// keep the test quick).
TEST(TrackPackDocument, DocumentsAboveTheCapAreRefused) {
  // Compared in full below, not by its start, because other reader faults begin with the same
  // words.
  const std::string too_large = "invalid track pack: document is too large";
  // A single byte over the cap. Blank text would be a fault at any length, so the exact message is
  // what shows that the size decided.
  EXPECT_EQ(decode_error(std::string(pk::kMaxTrackPackBytes + 1, ' ')), too_large);

  std::string doc = R"({"format":"orvane-track-pack","version":1,"game":"gt7"})";
  // Padding with blanks keeps the document valid and lets it shrink to under 1024 bytes, which
  // leaves room for caps between the compressed and the inflated size.
  doc.resize(4096, ' ');
  const auto stream = gzip_of(doc);
  ASSERT_LT(stream.size(), 1024u);
  struct Case {
    std::size_t cap;
    bool ok;
  };
  // The cap is inclusive: 4096 bytes pass at a cap of 4096 and fail at 4095, where only the
  // inflated size is over. The last cap is one byte below the compressed stream itself.
  const Case cases[] = {{4096, true}, {4095, false}, {stream.size() - 1, false}};
  for (const auto& c : cases) {
    const auto pack = pk::detail::decode_track_pack_gz(stream, c.cap);
    EXPECT_EQ(pack.ok(), c.ok) << c.cap;
    if (!pack) {
      EXPECT_EQ(pack.error(), too_large) << c.cap;
    }
  }
  // Zeros are no gzip stream, yet the answer is the cap's text and not a gzip fault, so the length
  // is judged before anything is inflated.
  const std::vector<std::uint8_t> long_stream(pk::kMaxTrackPackBytes + 1, 0);
  const auto refused = pk::decode_track_pack_gz(long_stream);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), too_large);
}

// The first bytes are not the gzip signature. The decompression error is handed on without the
// document prefix, so callers can tell a bad stream from bad JSON.
TEST(TrackPackDocument, GzipFaultIsItsOwnText) {
  const std::vector<std::uint8_t> not_gzip = {'{', '}', 1, 2, 3};
  const auto pack = pk::decode_track_pack_gz(not_gzip);
  ASSERT_FALSE(pack);
  EXPECT_FALSE(pack.error().starts_with("invalid track pack"));
  EXPECT_FALSE(pack.error().empty());
}

TEST(TrackPackDocument, RoundingToADecimetreGoesHalfAwayFromZero) {
  struct Case {
    double in;
    float out;
  };
  // 1.25 is exact in binary and so a true half: 12.5 tenths become 13, where rounding half to even
  // would give 1.2. The last pair does not test the sign of zero, because equality ignores it.
  const Case cases[] = {{0.05, 0.1f},   {-0.05, -0.1f},       {0.04, 0.0f},  {1.25, 1.3f},
                        {-1.25, -1.3f}, {-1347.34, -1347.3f}, {12.0, 12.0f}, {-0.04, -0.0f}};
  for (const auto& c : cases) EXPECT_EQ(pk::round_to_decimetre(c.in), c.out) << c.in;
}

// Walks the merge rule entry by entry. Replaced entries keep their place in the base order, and
// new ids follow at the end.
TEST(TrackPackMerge, LayoutsReplaceAppendOrStayByTheRule) {
  auto base = pack_of(
      {edged("gt7:a", "2026-09-10T10:00:00+00:00"), edged("gt7:b", "2026-09-10T10:00:00+00:00"),
       varnell_test::pack::loop_track("gt7:c", 3), varnell_test::pack::loop_track("gt7:d", 3)},
      "gt7", "2026-10-07");
  auto overlay = pack_of(
      {
          edged("gt7:new", "x", -1),                        // appended after the base
          edged("gt7:a", "2026-09-15T10:00:00+00:00", -7),  // five days later: replaces
          edged("gt7:b", "2026-09-10T10:00:00+00:00", -7),  // same stamp: base stays
          varnell_test::pack::loop_track("gt7:c", 4),       // no edges: never replaces
          edged("gt7:d", "", -7),                           // base without edges: replaced
          edged("gt7:new", "z", -9),                        // later than the appended one
      },
      "f1", "2026-10-01");
  const auto merged = pk::merge_track_packs(base, overlay);

  std::vector<std::string> ids;
  for (const auto& t : merged.tracks) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"gt7:a", "gt7:b", "gt7:c", "gt7:d", "gt7:new"}));
  EXPECT_EQ(merged.tracks[0].left[0], -7.0f);
  EXPECT_EQ(merged.tracks[1].left[0], -5.0f);
  EXPECT_EQ(merged.tracks[2].center.size(), 3u);
  // The overlay's stamp is empty here, so having edges against a base entry without them is enough
  // to replace it.
  EXPECT_EQ(merged.tracks[3].left[0], -7.0f);
  EXPECT_EQ(merged.tracks[4].left[0], -9.0f);  // the merge sees tracks appended before
  EXPECT_EQ(merged.built, "2026-10-07");       // the overlay's earlier date loses
  // The overlay says "f1", but the result takes its game from the base.
  EXPECT_EQ(merged.game, "gt7");

  overlay.built = "2026-10-07b";  // a longer text with the base as its prefix is later
  EXPECT_EQ(pk::merge_track_packs(base, overlay).built, "2026-10-07b");
}

TEST(TrackPackMerge, AnOverlayWithoutEdgesNeverReplacesEvenAnEntryWithoutEdges) {
  auto base = pack_of({varnell_test::pack::loop_track("gt7:a", 3)});
  auto overlay = pack_of({varnell_test::pack::loop_track("gt7:a", 5)});
  // A stamp far in the future, so that only the missing edges can keep the overlay entry out.
  overlay.tracks[0].updated = "2099";
  EXPECT_EQ(pk::merge_track_packs(base, overlay).tracks, base.tracks);
}

TEST(BuiltinTrackPack, Gt7IsTheEmptyDocumentWithItsBuiltStamp) {
  const auto pack = pk::builtin_track_pack("gt7");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->format, "orvane-track-pack");
  EXPECT_EQ(pack->version, 1u);
  EXPECT_EQ(pack->game, "gt7");
  EXPECT_EQ(pack->built, "2026-12-15");
  EXPECT_TRUE(pack->tracks.empty());
  // The embedded stream is what the writer makes of it.
  const auto stream = pk::builtin_gt7_pack_stream();
  // Any change in the writer's JSON or compression output fails here until the embedded stream is
  // made anew.
  EXPECT_EQ(pk::encode_track_pack_gz(*pack).value(),
            std::vector<std::uint8_t>(stream.begin(), stream.end()));

  EXPECT_FALSE(pk::builtin_track_pack("f1"));
  // Game names are matched with their case.
  EXPECT_FALSE(pk::builtin_track_pack("GT7"));
}

}  // namespace
