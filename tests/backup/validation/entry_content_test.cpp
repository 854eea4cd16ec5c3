/*
 * Pins what a backup entry has to contain, which depends on its name, and the exact text of each
 * refusal. The first test hands check_entry_content a lambda in place of a ZIP, so a table can
 * state the content directly and also whether it gets read. The second goes through
 * check_backup_entry_content and a ZipReader over a forged ZIP, where the recorded size decides.
 * The last writes a whole backup and expects the content error to come out of open_backup_archive.
 * The builders ahead of the tests make small documents with one property, such as point count or
 * version, left to the case.
 */
#include "backup/validation/entry_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/validation/archive_builder.h"
#include "backup/validation/open_archive.h"
#include "backup/zip/zip_structure.h"
#include "codec/gzip.h"
#include "support/paths.h"
#include "support/training_goals.h"
#include "support/zip_forge.h"
#include "track/pack/pack_document.h"
#include "track/world/world_document.h"

namespace varnell_core::backup::validation {
namespace {

namespace fs = std::filesystem;
namespace forge = varnell_test::zip_forge;

// Returns the compressed bytes as a string because EntryCase holds its content as one. The
// iterator pair carries zero bytes along, which a C string would cut off.
std::string gzip(const std::string& text) {
  auto packed = codec::gzip_compress(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 6);
  return std::string(packed->begin(), packed->end());
}

// Builds a JSON array of [i,0] pairs with a comma before each pair but the first: points(3) is
// [[0,0],[1,0],[2,0]], and points(0) is [].
std::string points(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i)
    out += (i ? "," : "") + std::string("[") + std::to_string(i) + ",0]";
  return out + "]";
}

// A learned track with `count` points, with or without its fingerprint.
std::string track(int count, bool fingerprint = true) {
  // sampleCount stays 10 whatever `count` is, so track(9) differs from the accepted track(10) in
  // its points alone. The fingerprint is dropped together with its trailing comma, which keeps the
  // JSON well formed, so the refusal is about the missing field and not about syntax.
  return R"({"schemaVersion":1,"id":"monza","name":"Monza","created":0,"sampleCount":10,)"
         R"("lengthM":5000.0,)" +
         std::string(
             fingerprint
                 ? R"("fingerprint":{"lengthM":5000.0,"widthM":9.0,"heightM":0.0,"start":[0,0]},)"
                 : "") +
         R"("points":)" + points(count) + "}";
}

// Arrays inside arrays: nested(2) is [[]]. The n-th opening bracket stands in column n, which is
// why nested(128) is refused at column 128 while nested(127) still parses.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A pack with no tracks added, which is enough to pass. Version 1 is the accepted one; the table
// passes 2 to get the unsupported-pack error.
std::string game_pack(std::uint32_t version = 1) {
  track::pack::TrackPack pack;
  pack.version = version;
  pack.game = "gt7";
  pack.built = "2024-01-01";
  return track::pack::encode_track_pack_json(pack);
}

// Format and version are both parameters because a mismatch in either one gives the same error, so
// each needs its own case. The encoder writes no `game` field, which is what a game pack check
// trips over when it is given this document.
std::string world_pack(std::string format, std::uint32_t version) {
  track::world::WorldPack pack;
  pack.format = std::move(format);
  pack.version = version;
  pack.built = "2024-01-01";
  return track::world::encode_world_pack_json(pack);
}

// Serves both as the read limit the checker must ask for and as the largest size a pack may expand
// to.
constexpr std::size_t kLimit = kMaxCheckedEntryBytes;

// One name and content pair with the outcome expected of it. The error is compared as a whole,
// position in the document included, so a change of wording or of parser position shows up here.
struct EntryCase {
  std::string name;
  std::string content;
  std::string error;  // "" passes
  bool read = true;   // whether the entry is read at all
};

TEST(CheckEntryContent, ChecksEachClassByName) {
  const std::string pack = game_pack();
  // Spaces after the document are valid JSON, so this pack is sound at exactly kLimit expanded
  // bytes. One more space then fails for its size alone, although both compress to far less than
  // the limit.
  const std::string padded_pack = pack + std::string(kLimit - pack.size(), ' ');
  // Holds the four fields that version metadata needs. It is used under tracks/monza.meta as well,
  // where it passes although it has no points, so a .meta name there is not judged as a track.
  const std::string meta = R"({"id":"1700000000000","at":1700000000000,"label":"race","bytes":2})";
  // Neighbouring cases differ in one respect, which marks where a rule starts. A pack may be plain
  // JSON despite its .gz name, and a lone \x1f is parsed as JSON rather than as gzip.
  // track-packs/world.json.gz gets the world pack check, but track-packs/world.json without .gz is
  // treated as a game pack and fails for want of `game`. Training data stops at 1 MiB, so
  // 1,048,577 bytes are too large, and at 200 goals. Metadata may be an object, where extra fields
  // are ignored, or an array, where a fifth element is refused.
  const std::vector<EntryCase> cases = {
      {"gt7.db", "not a database", "", false},
      {"recordings/2024/a.gt7rec", "x", "", false},
      {"settings.bak6", "{", "", false},
      {"dashboard-f1.txt", "{", "", false},
      {"settings.json", "null", ""},
      {"dashboard.json", "42", ""},
      {"settings.bak3", "{",
       "invalid JSON document settings.bak3: EOF while parsing an object at line 1 column 1"},
      {"dashboard-f1.bak2", "[1] x",
       "invalid JSON document dashboard-f1.bak2: trailing characters at line 1 column 5"},
      {"versions/1700000000000.json", nested(127), ""},
      {"versions/1700000000000.json", nested(128),
       "invalid JSON document versions/1700000000000.json: recursion limit exceeded at line 1 "
       "column 128"},
      {"track-packs/gt7.json.gz", gzip(pack), ""},
      {"track-packs/gt7.json.gz", pack, ""},
      {"track-packs/f1.json.gz", "{",
       "invalid track pack track-packs/f1.json.gz: invalid track pack: EOF while parsing an object "
       "at line 1 column 1"},
      {"track-packs/gt7.json.gz", "\x1f",
       "invalid track pack track-packs/gt7.json.gz: invalid track pack: expected value at line 1 "
       "column 1"},
      {"track-packs/gt7.json.gz", gzip(pack).substr(0, 20),
       "invalid track pack track-packs/gt7.json.gz: gzip: unexpected end of stream"},
      {"track-packs/gt7.json.gz", gzip(padded_pack), ""},
      {"track-packs/gt7.json.gz", gzip(padded_pack + " "),
       "expanded track pack exceeds 32 MiB: track-packs/gt7.json.gz"},
      {"track-packs/gt7.json.gz", gzip(game_pack(2)),
       "invalid track pack track-packs/gt7.json.gz: unsupported track pack"},
      {"track-packs/acc.json.gz", gzip(world_pack("orvane-world-tracks", 1)),
       "invalid track pack track-packs/acc.json.gz: invalid track pack: missing field `game` at "
       "line 1 column 77"},
      {"track-packs/gt7.json.gz", "\xff\xfe", "track pack is not UTF-8: track-packs/gt7.json.gz"},
      {"track-packs/world.json.gz", gzip(world_pack("orvane-world-tracks", 1)), ""},
      {"track-packs/world.json.gz", world_pack("orvane-world-tracks", 1), ""},
      {"track-packs/world.json.gz", gzip(world_pack("orvane-world-tracks", 2)),
       "unsupported world pack format/version: track-packs/world.json.gz"},
      {"track-packs/world.json.gz", gzip(world_pack("orvane-track-pack", 1)),
       "unsupported world pack format/version: track-packs/world.json.gz"},
      {"track-packs/world.json.gz", "[]",
       "invalid world pack track-packs/world.json.gz: invalid length 0, expected struct WorldPack "
       "at line 1 column 2"},
      {"track-packs/world.json", world_pack("orvane-world-tracks", 1),
       "invalid track pack track-packs/world.json: invalid track pack: missing field `game` at "
       "line 1 column 77"},
      {"training.json", std::string(1'048'577, ' '),
       "invalid training data in backup: training data is too large"},
      {"training.json",
       varnell_core::training::serialize_training_data(varnell_test::training::goals(200)), ""},
      {"training.json",
       varnell_core::training::serialize_training_data(varnell_test::training::goals(201)),
       "invalid training data in backup: unsupported or invalid training data"},
      {"versions/1700000000000.meta", meta, ""},
      {"versions-f1/1700000000000.meta", R"(["1700000000000",1,"race",2])", ""},
      {"versions/1700000000000.meta", R"({"id":"1","at":1,"bytes":2})",
       "invalid version metadata versions/1700000000000.meta: missing field `label` at line 1 "
       "column 27"},
      {"versions/1700000000000.meta", R"({"id":"1","at":1,"label":"","bytes":2,"extra":[]})", ""},
      {"versions/1700000000000.meta", R"(["1",1,"",2,3])",
       "invalid version metadata versions/1700000000000.meta: invalid length 5, expected struct "
       "VersionInfo at line 1 column 14"},
      {"tracks/monza.json", track(10), ""},
      {"tracks-f1/monza.json", track(9),
       "invalid track file tracks-f1/monza.json: track has too few points"},
      {"tracks/monza.json", track(10, false),
       "invalid track file tracks/monza.json: missing field `fingerprint` at line 1 column 164"},
      {"tracks/monza.meta", meta, ""},
  };
  for (const EntryCase& c : cases) {
    // Starts at zero for each case, because the callback below is the only place that shows
    // whether the checker asked for the content.
    int reads = 0;
    const auto checked =
        check_entry_content(c.name, [&](std::uint64_t limit) -> Result<std::string> {
          ++reads;
          // The limit is the same for each class that is read; the smaller bound on training data
          // is applied to the text afterwards.
          EXPECT_EQ(limit, kLimit) << c.name;
          return c.content;
        });
    // Many cases share a name, so the label adds the start of the content. It is cut at 40
    // characters because some contents run to a megabyte.
    const std::string why = c.name + " (" + c.content.substr(0, 40) + ")";
    // A class that is not checked must not be read at all, which spares loading a database or
    // recording into memory. The others are read exactly once.
    EXPECT_EQ(reads, c.read ? 1 : 0) << why;
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << why << ": " << (checked ? "" : checked.error());
    } else {
      // Asserted rather than expected, since the next line takes error() from the result and that
      // needs a failure.
      ASSERT_FALSE(checked.ok()) << why;
      EXPECT_EQ(checked.error(), c.error) << why;
    }
  }
}

// The read limit holds the recorded size: 32 MiB are read, one byte more is refused unread.
TEST(CheckBackupEntryContent, HoldsTheRecordedSizeToTheReadLimit) {
  struct SizeCase {
    std::uint32_t recorded;
    std::string error;
  };
  // A valid JSON number padded to kLimit bytes. Both cases store this same document, so the
  // recorded size is the only thing that differs between them.
  const std::string document = "0" + std::string(kLimit - 1, ' ');
  for (const SizeCase& c :
       {SizeCase{kLimit, ""}, SizeCase{kLimit + 1, "ZIP entry exceeds read limit"}}) {
    const std::string bytes =
        forge::forge({{.name = "settings.json", .content = document, .size = c.recorded}}).bytes;
    const int fd = forge::memory_file(bytes);
    // The reader is opened on the directory this returns, so the structure has to be validated
    // first. It accepts both recorded sizes, which leaves the refusal to the read.
    auto directory = zip::validate_zip_structure(fd, bytes.size());
    ASSERT_TRUE(directory.ok()) << directory.error();
    auto reader = zip::ZipReader::open(fd, *directory);
    ASSERT_TRUE(reader.ok()) << reader.error();
    const auto checked = check_backup_entry_content(*reader, 0, "settings.json");
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << c.recorded << ": " << (checked ? "" : checked.error());
    } else {
      ASSERT_FALSE(checked.ok()) << c.recorded;
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

// Through a whole archive: the content check runs after the digest matched.
TEST(CheckBackupEntryContent, ReachesTheUserThroughTheOpening) {
  varnell_test::TempDir dir;
  const fs::path path = dir / "archive.gt7backup";
  // write_backup takes size and digest from this same content, so the manifest agrees with the
  // entry and nothing but the point count, one short of ten, is left to fail.
  varnell_test::validation::write_backup(path, {{"tracks/monza.json", track(9)}});
  auto opened = open_backup_archive(path);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "invalid track file tracks/monza.json: track has too few points");
}

}  // namespace
}  // namespace varnell_core::backup::validation
