/*
 * Pins down which entry names a backup archive may carry, how large each entry may be and which of
 * three counters it adds to. One table drives all three questions: every row is put to the path
 * check, the size limit and the counters, so that a change in one rule shows up beside the others.
 * Rows for each game are generated and appended to the handwritten ones. Smaller tests cover the
 * counters over a list, the naming of document copies, and the helpers for relative paths and
 * track file names.
 */
#include "backup/archive/archive_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnell_core::backup::archive {
namespace {

// Unsafe is about the form of a path and comes before the allowlist: "../gt7.db" is Unsafe, while
// the well-formed but unknown "discord.json" is NotAllowed.
enum class Verdict { Ok, Unsafe, NotAllowed };
// None also stands for entries that are accepted but not counted, such as "dashboard.bak3" or
// "versions/42.meta".
enum class Counter { None, Dashboards, Tracks, Versions };

// Size limits in bytes, as powers of two: 2^20, 2^25, 2^29 and 2^31. In the table 512 MiB is also
// the answer for names that match no narrower group.
constexpr std::uint64_t k1M = 1'048'576;
constexpr std::uint64_t k32M = 33'554'432;
constexpr std::uint64_t k512M = 536'870'912;
constexpr std::uint64_t k2G = 2'147'483'648;

// One name with the answers of all three rules. The limit and the counter are expected for refused
// names too, because those functions answer by the shape of the name without asking whether it is
// allowed: "tracks/../gt7.db" is Unsafe, yet has the 32 MiB limit and counts as a track.
struct NameCase {
  std::string name;
  Verdict verdict;
  std::uint64_t limit;
  Counter counter;
  std::string why;
};

// Builds the exact message, including the refused name, so the table needs only a verdict. An
// accepted name gives the empty string, which the test also substitutes for a successful check.
std::string refusal_of(const NameCase& c) {
  switch (c.verdict) {
    case Verdict::Ok: return "";
    case Verdict::Unsafe: return "unsafe archive path: " + c.name;
    case Verdict::NotAllowed: return "archive path is not an allowlisted app-data name: " + c.name;
  }
  // Matches neither message nor the empty string, so a verdict without a case above makes its row
  // fail.
  return "?";
}

// Puts the name alone in a list and sees which counter reports it, since the counters take lists
// and not single names.
Counter counter_of(const std::string& name) {
  const std::vector<std::string> one = {name};
  const std::uint64_t dashboards = count_dashboard_entries(one);
  const std::uint64_t tracks = count_track_entries(one);
  const std::uint64_t versions = count_version_entries(one);
  // The counters must not overlap. The order of the tests below matters only if this is broken,
  // and then the failure is already recorded.
  EXPECT_LE(dashboards + tracks + versions, 1u) << name;
  if (dashboards) return Counter::Dashboards;
  if (tracks) return Counter::Tracks;
  if (versions) return Counter::Versions;
  return Counter::None;
}

std::vector<NameCase> name_cases() {
  using enum Verdict;
  using enum Counter;
  // The row with a NUL passes the length 8 explicitly; built from the literal alone, the string
  // would end at "gt7.db" and be an accepted name. The long names sit on both sides of a limit:
  // 233 letters plus the 7 of ".gt7rec" make a segment of 240, which passes, and one letter more
  // makes 241, which does not. For tracks the limit of 120 applies to the stem without ".json".
  std::vector<NameCase> cases = {
      {"", Unsafe, k512M, None, "empty"},
      {"/gt7.db", Unsafe, k512M, None, "absolute"},
      {"\\gt7.db", Unsafe, k512M, None, "leading backslash"},
      {"tracks\\a.json", Unsafe, k512M, None, "backslash inside"},
      {"a:b", Unsafe, k512M, None, "colon"},
      {"C:gt7.db", Unsafe, k512M, None, "drive"},
      {std::string("gt7.db\0x", 8), Unsafe, k512M, None, "NUL"},
      {"settings.\tjson", Unsafe, k32M, None, "TAB"},
      {"gt7\x7f.db", Unsafe, k512M, None, "DEL U+007F"},
      {"gt7\xc2\x85.db", Unsafe, k512M, None, "NEL U+0085"},
      {"gt7\xc2\x9f.db", Unsafe, k512M, None, "U+009F"},
      {"./gt7.db", Unsafe, k512M, None, "dot segment"},
      {"tracks/../gt7.db", Unsafe, k32M, Tracks, "climbing"},
      {"../gt7.db", Unsafe, k512M, None, "climbing first"},
      {"tracks//a.json", Unsafe, k32M, Tracks, "doubled slash"},
      {"tracks/./a.json", Unsafe, k32M, Tracks, "dot in the middle"},
      {"tracks/a.json/", Unsafe, k32M, Tracks, "trailing slash"},
      {"GT7.DB", NotAllowed, k512M, None, "case matters"},
      {"Settings.json", NotAllowed, k512M, None, "capital S"},
      {"gt7.db-wal", NotAllowed, k512M, None, "database companion"},
      {"gt7.db-shm", NotAllowed, k512M, None, "database companion"},
      {"gt7.pending.json", NotAllowed, k512M, None, "writer journal"},
      {"cars.override.json", NotAllowed, k512M, None, "never travels"},
      {"discord.json", NotAllowed, k512M, None, "never travels"},
      {"discord.json.tmp-0123456789abcdef", NotAllowed, k512M, None, "its temporary file"},
      {"secret.key", NotAllowed, k512M, None, "the token's key"},
      {"gt7.db", Ok, k512M, None, "database"},
      {"manifest.json", Ok, k512M, None, "manifest passes this check"},
      {"settings.json", Ok, k32M, None, "settings"},
      {"training.json", Ok, k1M, None, "training"},
      {"Training.json", NotAllowed, k512M, None, "training in another case"},
      {"settings.bak1", Ok, k32M, None, "settings copy 1"},
      {"settings.bak5", Ok, k32M, None, "settings copy 5"},
      {"settings.bak0", NotAllowed, k32M, None, "copy 0"},
      {"settings.bak6", NotAllowed, k32M, None, "copy 6"},
      {"settings.bak01", NotAllowed, k32M, None, "leading zero"},
      {"settings.bak", NotAllowed, k32M, None, "no number"},
      {"dashboard.json", Ok, k32M, Dashboards, "gt7 dashboard"},
      {"dashboard.bak3", Ok, k32M, None, "gt7 dashboard copy"},
      {"dashboard.bak6", NotAllowed, k32M, None, "dashboard copy 6"},
      {"dashboard-acevo.json", Ok, k32M, Dashboards, "acevo dashboard"},
      {"dashboard-f1.bak2", Ok, k32M, None, "f1 dashboard copy"},
      {"dashboard-gt7.json", NotAllowed, k32M, Dashboards, "gt7 has no suffix"},
      {"dashboard.json.bak1", NotAllowed, k32M, None, "copy keeps the extension"},
      {"dashboard-f1.json.bak1", NotAllowed, k32M, None, "copy keeps the extension"},
      {"tracks/a.json", Ok, k32M, Tracks, "track"},
      {"tracks/a_2-b.json", Ok, k32M, Tracks, "track with _ and -"},
      {"tracks-iracing/x.json", Ok, k32M, Tracks, "iracing track"},
      {"tracks/.json", NotAllowed, k32M, Tracks, "empty stem"},
      {"tracks/a.b.json", NotAllowed, k32M, Tracks, "dot in stem"},
      {"tracks/sub/a.json", NotAllowed, k32M, Tracks, "sub-folder"},
      {"tracks-gt7/a.json", NotAllowed, k32M, Tracks, "gt7 has no suffix"},
      {"tracks/a.JSON", NotAllowed, k32M, Tracks, "extension case"},
      {"tracks/my track.json", NotAllowed, k32M, Tracks, "blank in stem"},
      {"tracks/caf\xc3\xa9.json", NotAllowed, k32M, Tracks, "non-ASCII stem"},
      {"tracks/" + std::string(120, 'a') + ".json", Ok, k32M, Tracks, "stem of 120"},
      {"tracks/" + std::string(121, 'a') + ".json", NotAllowed, k32M, Tracks, "stem of 121"},
      {"versions/0.json", Ok, k32M, Versions, "version"},
      {"versions/42.meta", Ok, k32M, None, "version metadata"},
      {"versions-lmu/42.json", Ok, k32M, Versions, "lmu version"},
      {"versions/.json", NotAllowed, k32M, Versions, "no digits"},
      {"versions/12a.json", NotAllowed, k32M, Versions, "letter among digits"},
      {"versions/1.txt", NotAllowed, k32M, None, "other extension"},
      {"versions/" + std::string(20, '9') + ".json", Ok, k32M, Versions, "20 digits"},
      {"versions/" + std::string(21, '9') + ".json", NotAllowed, k32M, Versions, "21 digits"},
      {"track-packs/gt7.json.gz", Ok, k32M, None, "gt7 pack carries its id"},
      {"track-packs/iracing.json.gz", Ok, k32M, None, "iracing pack"},
      {"track-packs/world.json.gz", Ok, k32M, None, "world pack"},
      {"track-packs/world.json", NotAllowed, k32M, None, "world pack not gzipped"},
      {"track-packs/unknown.json.gz", NotAllowed, k32M, None, "no such game"},
      {"recordings/.gt7rec", Ok, k2G, None, ".gt7rec alone"},
      {"recordings/s-1.gt7rec", Ok, k2G, None, "recording"},
      {"recordings/2024/s-1.gt7rec", Ok, k2G, None, "nested recording"},
      {"recordings/.../s.gt7rec", Ok, k2G, None, "three dots are a name"},
      {"recordings/s 1.gt7rec", NotAllowed, k2G, None, "blank"},
      {"recordings/s.rec", NotAllowed, k2G, None, "other extension"},
      {"recordings/r\xc3\xa9.gt7rec", NotAllowed, k2G, None, "non-ASCII recording"},
      {"recordings/" + std::string(233, 'a') + ".gt7rec", Ok, k2G, None, "segment of 240"},
      {"recordings/" + std::string(234, 'a') + ".gt7rec", NotAllowed, k2G, None, "segment of 241"},
      {"recordings/" + std::string(240, 'a') + "/x.gt7rec", Ok, k2G, None, "folder of 240"},
      {"recordings/" + std::string(241, 'a') + "/x.gt7rec", NotAllowed, k2G, None, "folder of 241"},
      {"backups/pre-restore-x.gt7backup", NotAllowed, k512M, None, "safety archives stay"},
  };
  // Every game's dashboard, its copies, its track folder, its version folder and its pack.
  const std::string ids[] = {"gt7", "f1",    "forza", "fh",  "ac",
                             "acc", "acevo", "ams2",  "lmu", "iracing"};
  // Seven rows for each id, so a game that is missing from just one of the groups fails under its
  // own name in the message.
  for (const std::string& id : ids) {
    // gt7 has the plain names: "dashboard.json" and "tracks/t-1.json", against "dashboard-f1.json"
    // and "tracks-f1/t-1.json" for f1.
    const std::string suffix = id == "gt7" ? "" : "-" + id;
    const std::string why = "game " + id;
    cases.push_back({"dashboard" + suffix + ".json", Verdict::Ok, k32M, Counter::Dashboards, why});
    // Copies 1 and 5 are the two ends of the accepted range; they are allowed but not counted as
    // dashboards.
    cases.push_back({"dashboard" + suffix + ".bak1", Verdict::Ok, k32M, Counter::None, why});
    cases.push_back({"dashboard" + suffix + ".bak5", Verdict::Ok, k32M, Counter::None, why});
    cases.push_back({"tracks" + suffix + "/t-1.json", Verdict::Ok, k32M, Counter::Tracks, why});
    cases.push_back({"versions" + suffix + "/17.json", Verdict::Ok, k32M, Counter::Versions, why});
    cases.push_back({"versions" + suffix + "/17.meta", Verdict::Ok, k32M, Counter::None, why});
    // Packs use the id itself and not the suffix, so gt7 appears here as
    // "track-packs/gt7.json.gz".
    cases.push_back({"track-packs/" + id + ".json.gz", Verdict::Ok, k32M, Counter::None, why});
  }
  return cases;
}

TEST(ArchiveNames, OneRuleRefusesOrAcceptsWithLimitAndCounter) {
  for (const NameCase& c : name_cases()) {
    const auto checked = check_backup_path(c.name);
    // Compares the whole text, so a wrong kind of refusal fails as well as a wrong acceptance.
    EXPECT_EQ(checked ? "" : checked.error(), refusal_of(c)) << c.why;
    EXPECT_EQ(entry_size_limit(c.name), c.limit) << c.why;
    EXPECT_EQ(counter_of(c.name), c.counter) << c.why;
  }
}

TEST(ArchiveNames, CountersAddUpOverAList) {
  // The uncounted names are near misses: a dashboard copy, a track pack and version metadata each
  // resemble a counted entry. Ten names therefore give two of each kind.
  const std::vector<std::string> names = {"dashboard.json",      "dashboard-f1.json",
                                          "dashboard.bak1",      "tracks/a.json",
                                          "tracks-f1/b.json",    "track-packs/gt7.json.gz",
                                          "versions/1.json",     "versions/1.meta",
                                          "versions-lmu/2.json", "settings.json"};
  EXPECT_EQ(count_dashboard_entries(names), 2u);
  EXPECT_EQ(count_track_entries(names), 2u);
  EXPECT_EQ(count_version_entries(names), 2u);
  EXPECT_EQ(count_dashboard_entries({}), 0u);
}

TEST(ArchiveNames, DocumentCopiesReplaceTheLastExtension) {
  struct Case {
    std::string_view name, base;
    bool is_copy;
  };
  // A copy's name is the base with its last extension replaced: "a.b.c" gives "a.b.bak2". Only a
  // dot inside the last segment, and not at its start, begins an extension; otherwise the copy
  // suffix is appended. Cutting at the folder's dot would wrongly turn "dir.x/file" into
  // "dir.bak3", which the last row excludes.
  const Case cases[] = {
      {"dashboard.bak1", "dashboard.json", true},
      {"dashboard.bak5", "dashboard.json", true},
      {"dashboard.bak6", "dashboard.json", false},
      {"dashboard.json.bak1", "dashboard.json", false},
      {"a.b.bak2", "a.b.c", true},
      {"notes.bak1", "notes", true},            // no extension: appended
      {".config.bak1", ".config", true},        // a leading dot is no extension
      {"dir.x/file.bak3", "dir.x/file", true},  // the dot of a folder is no extension
      {"dir.bak3", "dir.x/file", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_document_backup_name(c.name, c.base), c.is_copy) << c.name;
}

TEST(ArchiveNames, SafeRelativePathsAndTrackFileNames) {
  EXPECT_TRUE(is_safe_relative_path("2024/s_1-a.gt7rec"));
  EXPECT_TRUE(is_safe_relative_path(".gt7rec"));
  EXPECT_TRUE(is_safe_relative_path("..."));
  // This rule is narrower than the form check on archive names: a blank or a non-ASCII letter
  // fails here, while the table above reports such names as NotAllowed and not as Unsafe.
  for (std::string_view bad :
       {"", "/a", "a/", "a//b", ".", "..", "a/../b", "a b", "a\\b", "a:b", "caf\xc3\xa9"})
    EXPECT_FALSE(is_safe_relative_path(bad)) << bad;
  EXPECT_TRUE(is_track_file_name("a.json"));
  EXPECT_FALSE(is_track_file_name(".json"));
  EXPECT_FALSE(is_track_file_name("a/b.json"));
  // Only the last ".json" is the extension, which leaves the stem "a.json" with a dot in it, and a
  // stem may not hold one.
  EXPECT_FALSE(is_track_file_name("a.json.json"));
}

}  // namespace
}  // namespace varnell_core::backup::archive
