/*
 * Exercises the store of saved dashboard versions. A save writes two files into the game's folder,
 * the text as .json and its description as .meta, named after the time in milliseconds; it then
 * drops what exceeds thirty versions and clears .json files without a .meta. Listing needs both
 * files, while load and delete go by an id that has to be digits only. The time is passed in, so
 * ids are predictable, and the last tests check the two readers of the .meta text.
 */
#include "documents/version_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/version_info.h"
#include "json/json.h"
#include "support/paths.h"
#include "support/processes.h"

namespace varnell_core::documents {
namespace {

namespace fs = std::filesystem;
using model::GameId;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

// Milliseconds since 1970, with 13 digits, so that the id is this number written out without
// padding.
constexpr std::uint64_t kAt = 1'734'567'890'123;

// Keeps the order of the list, so comparing with its result checks the sorting as well.
std::vector<std::string> ids(const std::vector<VersionInfo>& versions) {
  std::vector<std::string> out;
  for (const auto& v : versions) out.push_back(v.id);
  return out;
}

TEST(VersionStore, ASaveNamesItsFilesAfterItsTimeAndTheNextFreeMillisecond) {
  TempDir dir;
  auto first = version_save(dir.path(), GameId::Gt7, "{}", "mine", kAt);
  ASSERT_TRUE(first) << first.error();
  // The last value is the length of the JSON text in bytes, 2 for "{}".
  EXPECT_EQ(*first, (VersionInfo{"1734567890123", kAt, "mine", 2}));
  EXPECT_EQ(read_file(dir / "versions/1734567890123.json"), "{}");
  EXPECT_EQ(read_file(dir / "versions/1734567890123.meta"),
            R"({"id":"1734567890123","at":1734567890123,"label":"mine","bytes":2})");
  auto second = version_save(dir.path(), GameId::Gt7, "[1]", "", kAt);
  ASSERT_TRUE(second);
  // The same time again: the name is taken, so the id moves on by one millisecond and the first
  // version is not overwritten.
  EXPECT_EQ(second->id, "1734567890124");
  // A time before 9 September 2001 is padded to 13 digits.
  auto early = version_save(dir.path(), GameId::F1, "[]", "", 999'999'999'999);
  ASSERT_TRUE(early);
  // Twelve digits get one leading zero. With equal lengths the order of ids as text is also their
  // order in time.
  EXPECT_EQ(early->id, "0999999999999");
  EXPECT_TRUE(fs::exists(dir / "versions-f1/0999999999999.meta"));
}

TEST(VersionStore, CleansTheLabelAndCountsBytes) {
  struct Case {
    std::string json;
    std::string label;
    std::string stored;
    std::uint64_t bytes;
  };
  const std::string letters(100, 'x');
  // The label is cut at 80 characters, not bytes: 79 letters and two accented ones keep the first
  // accented one, which makes 81 bytes. Controls are removed, not replaced by spaces. The last
  // JSON text counts 8 bytes: two quotes, a letter of two bytes and a sign of four.
  const Case cases[] = {
      {"{}", letters, std::string(80, 'x'), 2},
      {"{}", "a\tb\nc", "abc", 2},
      {"{}", "\x01\x1f\x7f\xc2\x80\xc2\x9f", "", 2},  // controls of both ranges only
      {"\"\xC3\xA9\xF0\x9F\x98\x80\"", std::string(79, 'e') + "\xC3\xA9\xC3\xA9",
       std::string(79, 'e') + "\xC3\xA9", 8},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto saved = version_save(dir.path(), GameId::F1, c.json, c.label, kAt);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->label, c.stored);
    EXPECT_EQ(saved->bytes, c.bytes);
    // Read back from the folder, so the cleaned label must be what was written and not just what
    // the save returned.
    EXPECT_EQ(version_list(dir.path(), GameId::F1), std::vector<VersionInfo>{*saved});
  }
}

TEST(VersionStore, RefusesInvalidJsonAndCreatesNothing) {
  TempDir dir;
  const auto saved = version_save(dir.path(), GameId::F1, "", "x", kAt);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            "refusing to save invalid JSON: EOF while parsing a value at line 1 column 0");
  // The check comes before the folder is made, so a refused first save leaves no trace.
  EXPECT_FALSE(fs::exists(dir / "versions-f1"));
}

TEST(VersionStore, KeepsTheThirtyNewestOfEachGame) {
  TempDir dir;
  ASSERT_TRUE(version_save(dir.path(), GameId::Gt7, "{}", "gt7", kAt));
  // Times ten milliseconds apart never collide, so each id is exactly its own time: kAt up to kAt
  // + 300, 31 in all, of which the first has to go.
  for (std::uint64_t i = 0; i < 31; ++i)
    ASSERT_TRUE(version_save(dir.path(), GameId::F1, "{}", "", kAt + 10 * i));
  const auto f1 = version_list(dir.path(), GameId::F1);
  ASSERT_EQ(f1.size(), 30u);
  EXPECT_EQ(f1.front().id, version_id_of(kAt + 300));
  EXPECT_EQ(f1.back().id, version_id_of(kAt + 10));
  EXPECT_FALSE(fs::exists(dir / ("versions-f1/" + version_id_of(kAt) + ".json")));
  EXPECT_FALSE(fs::exists(dir / ("versions-f1/" + version_id_of(kAt) + ".meta")));
  // The limit counts per game: this version is as old as the one just dropped, yet it stays.
  EXPECT_EQ(version_list(dir.path(), GameId::Gt7).size(), 1u);
}

TEST(VersionStore, ANextSaveRemovesOrphansThatAreNeverListed) {
  TempDir dir;
  ASSERT_TRUE(version_save(dir.path(), GameId::F1, "{}", "", kAt));
  write_file(dir / "versions-f1/1000000000000.json", "{}");  // no ".meta"
  write_file(dir / "versions-f1/notes.txt", "kept");
  write_file(dir / "versions-f1/2000000000000.meta",  // no ".json": not listed, kept
             R"({"id":"2000000000000","at":2000000000000,"label":"","bytes":2})");
  EXPECT_EQ(ids(version_list(dir.path(), GameId::F1)), std::vector<std::string>{"1734567890123"});
  // Listing alone removes nothing; the clean-up belongs to a save. It takes only a .json without
  // its .meta, so the text file and the lone .meta survive.
  ASSERT_TRUE(version_save(dir.path(), GameId::F1, "{}", "", kAt + 1));
  EXPECT_FALSE(fs::exists(dir / "versions-f1/1000000000000.json"));
  EXPECT_TRUE(fs::exists(dir / "versions-f1/notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "versions-f1/2000000000000.meta"));
}

TEST(VersionStore, ListsNewestFirstWhateverTheFolderOrder) {
  TempDir dir;
  // Saved out of order, so the expected order can only come from sorting.
  for (std::uint64_t at : {kAt + 5, kAt, kAt + 9, kAt + 2})
    ASSERT_TRUE(version_save(dir.path(), GameId::Ams2, "{}", "", at));
  // A shorter id that is a prefix of a longer one sorts after it.
  write_file(dir / "versions-ams2/173456789012.json", "{}");
  write_file(dir / "versions-ams2/173456789012.meta",
             R"({"id":"173456789012","at":173456789012,"label":"","bytes":2})");
  EXPECT_EQ(ids(version_list(dir.path(), GameId::Ams2)),
            (std::vector<std::string>{"1734567890132", "1734567890128", "1734567890125",
                                      "1734567890123", "173456789012"}));
  // A game without a folder has an empty list, not an error.
  EXPECT_TRUE(version_list(dir.path(), GameId::Lmu).empty());
}

TEST(VersionStore, IdsOfAnythingButOneToTwentyDigitsNameNoVersion) {
  TempDir dir;
  ASSERT_TRUE(version_save(dir.path(), GameId::F1, "{\"v\":1}", "", kAt));
  write_file(dir / "versions-f1/x.json", "{}");
  write_file(dir / "1.json", "{}");  // what "../1" would reach
  EXPECT_EQ(version_load(dir.path(), GameId::F1, "1734567890123"), "{\"v\":1}");
  // Each id breaks the rule in its own way; the last one has 21 digits. "x" and "../1" would reach
  // files that exist, so a mere look for the file would not be enough.
  for (std::string_view id : {"../1", "1a", "", "x", "1.5", "/1", "123456789012345678901"}) {
    EXPECT_EQ(version_load(dir.path(), GameId::F1, id), std::nullopt) << id;
    // Returns nothing to check; the files still standing below show that no such id deleted
    // anything.
    version_delete(dir.path(), GameId::F1, id);
  }
  EXPECT_TRUE(fs::exists(dir / "versions-f1/x.json"));
  EXPECT_TRUE(fs::exists(dir / "1.json"));
  EXPECT_EQ(version_file_path(dir.path(), GameId::F1, "../1", "json"), std::nullopt);
  // A proper id takes both files of the version away.
  version_delete(dir.path(), GameId::F1, "1734567890123");
  EXPECT_TRUE(version_list(dir.path(), GameId::F1).empty());
  EXPECT_FALSE(fs::exists(dir / "versions-f1/1734567890123.meta"));
}

TEST(VersionStore, AnInvalidVersionTextLoadsAsNothing) {
  TempDir dir;
  // The file exists under a proper id but its JSON is cut short, so load has to check the text and
  // not just read it.
  write_file(dir / "versions/1734567890123.json", "{");
  EXPECT_EQ(version_load(dir.path(), GameId::Gt7, "1734567890123"), std::nullopt);
}

// A link in place of the game's folder is refused: neither the files nor the orphan
// clean-up reach the folder it points to.
TEST(VersionStore, ALinkInPlaceOfTheFolderIsRefused) {
  TempDir dir;
  TempDir outside;
  // A .json without its .meta, exactly what the clean-up would delete if it followed the link.
  write_file(outside / "mine.json", "{}");
  fs::create_symlink(outside.path(), dir / "versions-f1");
  EXPECT_FALSE(version_save(dir.path(), GameId::F1, "{}", "", kAt));
  EXPECT_EQ(read_file(outside / "mine.json"), "{}");
  // One entry as before: the refused save has put nothing of its own there either.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

TEST(VersionStore, TwoProcessesSavingAtOnceTakeTwentyDistinctIds) {
  TempDir dir;
  // Every save has its own length: process p and turn i put p * 10 + i spaces between the
  // brackets, so the texts run from 2 to 21 bytes and the length alone tells which save a version
  // came from.
  ASSERT_TRUE(varnell_test::run_in_processes(2, [&](int p) {
    for (int i = 0; i < 10; ++i) {
      // Same clock for both: every id after the first comes from the free-name rule.
      const std::string json = "[" + std::string(static_cast<std::size_t>(p * 10 + i), ' ') + "]";
      if (!version_save(dir.path(), GameId::F1, json, "", kAt)) return false;
    }
    return true;
  }));
  const auto versions = version_list(dir.path(), GameId::F1);
  // Twenty stay below the limit of thirty, so none may be missing through pruning.
  ASSERT_EQ(versions.size(), 20u);
  std::set<std::uint64_t> sizes;
  for (const auto& v : versions) {
    // Text and description must come from the same save; two saves sharing one id would show here
    // as a wrong length.
    EXPECT_EQ(read_file(dir / ("versions-f1/" + v.id + ".json")).size(), v.bytes) << v.id;
    sizes.insert(v.bytes);
  }
  EXPECT_EQ(sizes.size(), 20u);
}

// A backup's ".meta" entry: the object or the array of the four values, with the reader's
// fault and its position otherwise.
TEST(VersionMeta, BackupReaderTakesTheArrayFormAndReportsTheFault) {
  struct Case {
    std::string text;
    std::string error;  // "" reads
  };
  // Columns point to where the reader stops: the closing bracket for the short array, the end of
  // the second "id" key, the last digit of -1. "{} x" also lacks all four fields, yet the fault
  // named is the text behind the object.
  const Case cases[] = {
      {R"({"id":"1","at":1,"label":"","bytes":0,"other":[1]})", ""},
      {R"(["1",1,"",0])", ""},
      {R"(["1",1,""])", "invalid length 3, expected struct VersionInfo at line 1 column 10"},
      {R"({"id":"1","at":1,"bytes":0})", "missing field `label` at line 1 column 27"},
      {R"({"id":"1","id":"2","at":1,"label":"","bytes":0})",
       "duplicate field `id` at line 1 column 14"},
      {R"({"id":"1","at":-1,"label":"","bytes":0})",
       "invalid value: integer `-1`, expected u64 at line 1 column 17"},
      {"{} x", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    const auto info = version_info_from_json(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(info.ok()) << c.text;
    } else {
      ASSERT_FALSE(info.ok()) << c.text;
      EXPECT_EQ(json::json_error_text(info.error()), c.error) << c.text;
    }
  }
}

// This reader is stricter than version_info_from_json: the array form is refused here. Order does
// not matter and unknown fields are passed over, but each of the four must be there with its type.
// The entry with 5000 letters is well formed and is refused for its length.
TEST(VersionMeta, ReadsOnlyTheFourFieldsWithTheirTypes) {
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"id":"1","at":1,"label":"","bytes":0})", true},
      {R"({"bytes":0,"label":"","at":1,"id":"1","other":[1]})", true},
      {R"({"id":"1","at":1,"label":""})", false},
      {R"({"id":1,"at":1,"label":"","bytes":0})", false},
      {R"({"id":"1","at":-1,"label":"","bytes":0})", false},
      {R"({"id":"1","at":1.5,"label":"","bytes":0})", false},
      {R"({"id":"1","at":1,"label":null,"bytes":0})", false},
      {R"(["1",1,"",0])", false},
      {"{", false},
      {R"({"id":"1","at":1,"label":")" + std::string(5000, 'x') + R"(","bytes":0})", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_version_meta(c.text).has_value(), c.readable) << c.text.substr(0, 60);
  // The quote in the label has to be escaped when written and restored when read, and the leading
  // zeros of the id have to survive as text.
  const VersionInfo info{"0000000000042", 42, "a\"b", 7};
  EXPECT_EQ(read_version_meta(write_version_meta(info)), info);
}

}  // namespace
}  // namespace varnell_core::documents
