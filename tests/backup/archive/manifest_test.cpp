/*
 * Checks the reading and writing of a backup archive's JSON manifest and the lookup of its entry.
 * Small builders assemble manifest texts from a fixed head, so that a table row varies just the
 * counts or the files; the reader must then give the expected values or a fault with the expected
 * wording and a position. The writer is held to an exact text and to round trips through the
 * reader. The reader judges types and structure, not whether a path or digest makes sense.
 */
#include "backup/archive/manifest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnell_core::backup::archive {
namespace {

// Has the length of a SHA-256 digest in hex. It must stay above kOneFile, which is built from it
// when the globals are initialised in order.
const std::string kDigest(64, 'a');
// The six scalar members with the object left open: whoever uses it appends further members and
// the closing brace.
const std::string kHead =
    R"({"format":"varnell-backup","version":1,"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
    R"("createdMs":1700000000000,"appVersion":"0.7.0","schemaVersion":9)";
const std::string kOneFile = R"([{"path":"gt7.db","size":4096,"sha256":")" + kDigest + R"("}])";

// A manifest with these members after the six scalars: `counts` is the text of the counts
// member's value (none: no member), `files` that of the files member's.
std::string manifest(std::optional<std::string> counts, const std::string& files = kOneFile) {
  // With counts "{}" and the default files this gives the head, then "counts":{}, then the one
  // file and the closing brace; with nullopt the counts member is left out altogether.
  std::string text = kHead;
  if (counts) text += R"(,"counts":)" + *counts;
  return text + R"(,"files":)" + files + "}";
}

// The values have to match the text spelled out in the writer's test, which compares in both
// directions.
BackupManifest one_file_manifest() {
  BackupManifest m;
  m.format = "varnell-backup";
  m.version = 1;
  m.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  m.createdMs = 1700000000000;
  m.appVersion = "0.7.0";
  m.schemaVersion = 9;
  m.files = {{"gt7.db", 4096, kDigest}};
  return m;
}

// Sets the counters in the order of the manifest's members, and those not given keep their
// defaults: counts_of({0, 0, 3}) sets only laps to 3. Takes at most nine numbers, one for each
// slot of the array below; settings is a boolean and therefore separate.
BackupCounts counts_of(std::initializer_list<std::uint64_t> numbers, bool settings = false) {
  BackupCounts c;
  // The same order as the array form of the counts, so "[1,2,3,4,5,6,7,8,9]" and counts_of with
  // these numbers must agree.
  std::uint64_t* fields[] = {&c.setups,     &c.sessions,   &c.laps,   &c.references, &c.events,
                             &c.recordings, &c.dashboards, &c.tracks, &c.versions};
  std::size_t i = 0;
  for (std::uint64_t n : numbers) *fields[i++] = n;
  c.settings = settings;
  return c;
}

// One manifest text with either a fault or the values to be read. An empty optional means that
// this part is not compared.
struct ManifestCase {
  std::string text;
  // The fault's text before " at line"; empty when the manifest reads.
  std::string fault;
  std::optional<BackupCounts> counts;             // checked when it reads
  std::optional<std::vector<BackupEntry>> files;  // checked when it reads
  // Shown when the row fails, since the text alone seldom tells which rule it is about.
  std::string why;
};

std::vector<ManifestCase> manifest_cases() {
  // The digest "ab" is deliberately short: the reader takes any string here, so the rows stay
  // readable.
  const std::string entry = R"({"path":"gt7.db","size":1,"sha256":"ab"})";
  const std::vector<BackupEntry> one = {{"gt7.db", 1, "ab"}};
  auto files = [](const std::string& element) { return "[" + element + "]"; };
  // The size is pasted in as raw JSON text, which allows forms no integer argument could carry,
  // such as 12.0, -1 or a quoted "12".
  auto entry_with_size = [](const std::string& size) {
    return R"([{"path":"gt7.db","size":)" + size + R"(,"sha256":"ab"}])";
  };
  // 200 arrays inside one another, properly closed, so that depth is the only thing wrong with it.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // An optional given as {} or std::nullopt is not compared, whereas BackupCounts{} and an empty
  // vector demand exactly the defaults or an empty list. Faults about floating point stop at the
  // backtick, which leaves the printed form of the number open. Some rows fix which of two faults
  // is reported: a lone "version" beyond u32 is refused for its value, not for the missing format,
  // and a wrong type in the first "laps" comes before the repeat. The deep value sits under an
  // unknown key to show that skipped values count towards the nesting limit too.
  return {
      // Counts.
      {manifest(std::nullopt), "", BackupCounts{}, std::nullopt, "counts absent: defaults"},
      {manifest("{}"), "", BackupCounts{}, std::nullopt, "empty object: defaults"},
      {manifest("[]"), "", BackupCounts{}, std::nullopt, "empty array: defaults"},
      {manifest("null"), "invalid type: null, expected struct BackupCounts", {}, {}, "null"},
      {manifest("7"), "invalid type: integer `7`, expected struct BackupCounts", {}, {}, "number"},
      {manifest(R"({"laps":3,"Laps":7})"), "", counts_of({0, 0, 3}), std::nullopt,
       "Laps is another key"},
      {manifest(R"({"laps":3,"laps":3})"), "duplicate field `laps`", {}, {}, "equal twice"},
      {manifest(R"({"laps":"x","laps":3})"),
       "invalid type: string \"x\", expected u64",
       {},
       {},
       "values are read as they come, before the repeat is seen"},
      {manifest(R"({"x":{"a":[1,{"b":[[null]]}]},"x":2,"events":4})"), "",
       counts_of({0, 0, 0, 0, 4}), std::nullopt, "unknown keys skipped whatever they hold"},
      {manifest(R"({"setups":18446744073709551615})"), "", counts_of({18446744073709551615u}),
       std::nullopt, "2^64-1"},
      {manifest(R"({"setups":18446744073709551616})"),
       "invalid type: floating point `",
       {},
       {},
       "2^64"},
      {manifest(R"({"laps":5.0})"), "invalid type: floating point `", {}, {}, "5.0"},
      {manifest(R"({"laps":5e0})"), "invalid type: floating point `", {}, {}, "5e0"},
      {manifest(R"({"laps":-0})"), "invalid type: floating point `", {}, {}, "-0"},
      {manifest(R"({"laps":-1})"), "invalid value: integer `-1`, expected u64", {}, {}, "-1"},
      {manifest(R"({"laps":null})"), "invalid type: null, expected u64", {}, {}, "null count"},
      {manifest(R"({"settings":1})"),
       "invalid type: integer `1`, expected a boolean",
       {},
       {},
       "settings 1"},
      {manifest(R"({"settings":"true"})"),
       "invalid type: string \"true\", expected a boolean",
       {},
       {},
       "settings as a string"},
      {manifest(R"({"settings":false,"laps":0})"), "", BackupCounts{}, std::nullopt,
       "all zero and false"},
      {manifest("[0,0,0,0,0,0,0,0,0,true]"), "", counts_of({}, true), std::nullopt,
       "ten values ending true"},
      {manifest("[1,2,3,4,5,6,7,8,9]"), "", counts_of({1, 2, 3, 4, 5, 6, 7, 8, 9}), std::nullopt,
       "nine values: settings false"},
      {manifest("[0,0,0,0,0,0,0,0,0,5]"),
       "invalid type: integer `5`, expected a boolean",
       {},
       {},
       "tenth value a number"},
      {manifest("[0,0,0,0,0,0,0,0,0,true,0]"), "trailing characters", {}, {}, "eleven values"},
      {manifest(R"({"laps":1,})"), "trailing comma", {}, {}, "comma before }"},
      {manifest("[1,]"), "trailing comma", {}, {}, "comma before ]"},
      {kHead + R"(,"counts":{},"counts":{},"files":[]})",
       "duplicate field `counts`",
       {},
       {},
       "counts twice"},
      // Files.
      {manifest(std::nullopt, "[]"), "", std::nullopt, std::vector<BackupEntry>{}, "no files"},
      {manifest(std::nullopt, files(entry)), "", std::nullopt, one, "object form"},
      {manifest(std::nullopt, files(R"(["gt7.db",1,"ab"])")), "", std::nullopt, one, "array form"},
      {manifest(std::nullopt, files(R"(["gt7.db",1])")),
       "invalid length 2, expected struct BackupEntry with 3 elements",
       {},
       {},
       "two values"},
      {manifest(std::nullopt, files(R"(["gt7.db",1,"ab","x"])")),
       "trailing characters",
       {},
       {},
       "four values"},
      {manifest(std::nullopt, files(R"([1,1,"ab"])")),
       "invalid type: integer `1`, expected a string",
       {},
       {},
       "values read before the length"},
      {manifest(std::nullopt, files(R"({"path":"gt7.db","size":1,"sha256":"ab","note":{"a":[]}})")),
       "", std::nullopt, one, "extra member"},
      {manifest(std::nullopt, files(R"({"Path":"gt7.db","size":1,"sha256":"ab"})")),
       "missing field `path`",
       {},
       {},
       "Path is not path"},
      {manifest(std::nullopt, files(R"({"size":1})")),
       "missing field `path`",
       {},
       {},
       "path and sha256 missing: path first"},
      {manifest(std::nullopt, files(R"({"path":"a","size":1})")),
       "missing field `sha256`",
       {},
       {},
       "sha256 missing"},
      {manifest(std::nullopt, files(R"({"path":"a","path":"b","size":1,"sha256":"c"})")),
       "duplicate field `path`",
       {},
       {},
       "path twice"},
      {manifest(std::nullopt, entry_with_size("12.0")),
       "invalid type: floating point `",
       {},
       {},
       "size 12.0"},
      {manifest(std::nullopt, entry_with_size("-1")),
       "invalid value: integer `-1`, expected u64",
       {},
       {},
       "size -1"},
      {manifest(std::nullopt, entry_with_size("\"12\"")),
       "invalid type: string \"12\", expected u64",
       {},
       {},
       "size as a string"},
      {manifest(std::nullopt, entry_with_size("0")), "", std::nullopt,
       std::vector<BackupEntry>{{"gt7.db", 0, "ab"}}, "size 0"},
      {manifest(std::nullopt, R"("x")"),
       "invalid type: string \"x\", expected a sequence",
       {},
       {},
       "files not an array"},
      {manifest(std::nullopt, "[1]"),
       "invalid type: integer `1`, expected struct BackupEntry",
       {},
       {},
       "an entry of the wrong type"},
      {manifest(std::nullopt, "[" + entry + ",]"), "trailing comma", {}, {}, "comma before ]"},
      {manifest(std::nullopt, files(R"({"path":"manifest.json","size":1,"sha256":"AB"})")), "",
       std::nullopt, std::vector<BackupEntry>{{"manifest.json", 1, "AB"}},
       "no value rule: the validation refuses it"},
      // The whole text.
      {"\xEF\xBB\xBF" + manifest(std::nullopt), "expected value", {}, {}, "byte-order mark"},
      {manifest(std::nullopt) + "x", "trailing characters", {}, {}, "x after the brace"},
      {manifest(std::nullopt) + "{}", "trailing characters", {}, {}, "a second value"},
      {"\r\n\t " + manifest(std::nullopt) + " \n\r\t", "", BackupCounts{}, std::nullopt,
       "white space and line breaks around"},
      {"null", "invalid type: null, expected struct BackupManifest", {}, {}, "null manifest"},
      {"{}", "missing field `format`", {}, {}, "empty object"},
      {R"({"format":"varnell-backup","version":1,"id":"x","createdMs":0,"appVersion":"",)"
       R"("schemaVersion":9})",
       "missing field `files`",
       {},
       {},
       "files required"},
      {R"({"version":4294967296})",
       "invalid value: integer `4294967296`, expected u32",
       {},
       {},
       "version beyond u32"},
      {R"({"version":1.0})", "invalid type: floating point `", {}, {}, "version with a fraction"},
      {R"({"version":"1"})",
       "invalid type: string \"1\", expected u32",
       {},
       {},
       "version as a string"},
      {R"({"createdMs":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64",
       {},
       {},
       "createdMs beyond i64"},
      {kHead + R"(,"zz":)" + deep + R"(,"files":[]})",
       "recursion limit exceeded",
       {},
       {},
       "nesting beyond 127"},
      {kHead + R"(,"zz":{"a":[{}]},"files":[],"Files":1})", "", BackupCounts{},
       std::vector<BackupEntry>{}, "unknown top-level keys"},
      {R"(["varnell-backup",1,"0f8fad5b-d9cb-469f-a165-70867728950e",1700000000000,"0.7.0",9,)"
       R"([0,1],[["gt7.db",1,"ab"]]])",
       "", counts_of({0, 1}), one, "array form of the manifest"},
      {R"(["varnell-backup",1,"x",0,"0.7.0",9,{}])",
       "invalid length 7, expected struct BackupManifest with 8 elements",
       {},
       {},
       "seven values"},
      {R"(["varnell-backup",1,"x",0,"0.7.0",9,{},[],0])",
       "trailing characters",
       {},
       {},
       "nine values"},
      {R"({"format":"varnell-backup",)", "EOF while parsing an object", {}, {}, "cut short"},
      {kHead + R"(,"counts":)",
       "EOF while parsing a value",
       {},
       {},
       "regression: cut where the counts value is due read \"EOF while parsing an object\""},
  };
}

TEST(BackupManifestReader, TableOfManifests) {
  for (const ManifestCase& c : manifest_cases()) {
    const auto read = read_backup_manifest(c.text);
    if (c.fault.empty()) {
      // Stops the test here, because the comparisons below reach into the value that was read.
      ASSERT_TRUE(read.ok()) << c.why << ": " << json::json_error_text(read.error());
      if (c.counts) {
        EXPECT_EQ(read->counts, *c.counts) << c.why;
      }
      if (c.files) {
        EXPECT_EQ(read->files, *c.files) << c.why;
      }
      // The rest of the loop is for rows that expect a fault and would read an error that does not
      // exist.
      continue;
    }
    ASSERT_FALSE(read.ok()) << c.why;
    const std::string text = json::json_error_text(read.error());
    // Compares only the beginning, so the rows need not state a position; the exact positions have
    // a test of their own.
    EXPECT_EQ(text.substr(0, c.fault.size()), c.fault) << c.why << ": " << text;
    EXPECT_GT(read.error().line, 0u) << c.why << ": every fault has a position";
    // The position must also reach the text, not just the error's line field.
    EXPECT_NE(text.find(" at line "), std::string::npos) << c.why;
  }
}

TEST(BackupManifestReader, FaultsArePlacedWhereTheReaderStopped) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\n\"counts\":{\"laps\":1,\"laps\":1}}", "duplicate field `laps` at line 2 column 25"},
      {"{\"format\":\"x\"\n}", "missing field `version` at line 2 column 1"},
      {"{\"format\":\"x\"} x", "trailing characters at line 1 column 16"},
      {"[1,\n]", "trailing comma at line 2 column 1"},
  };
  for (const auto& c : cases) {
    const auto read = read_backup_manifest(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(json::json_error_text(read.error()), c.error);
  }
}

TEST(BackupManifestWriter, OneFileManifestIsCompactInDeclarationOrder) {
  // Written out by hand rather than built by the helpers above, so that it fixes the order of the
  // members, the absence of white space, and that zero counts and a false settings are written and
  // not left out.
  const std::string expected =
      R"({"format":"varnell-backup","version":1,"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
      R"("createdMs":1700000000000,"appVersion":"0.7.0","schemaVersion":9,"counts":{"setups":0,)"
      R"("sessions":0,"laps":0,"references":0,"events":0,"recordings":0,"dashboards":0,)"
      R"("tracks":0,"versions":0,"settings":false},"files":[{"path":"gt7.db","size":4096,)"
      R"("sha256":")" +
      kDigest + R"("}]})";
  EXPECT_EQ(write_manifest_json(one_file_manifest()), expected);
  const auto read = read_backup_manifest(expected);
  ASSERT_TRUE(read.ok());
  // Reading the fixed text, not the writer's output, checks the reader independently of the
  // writer.
  EXPECT_EQ(*read, one_file_manifest());
}

TEST(BackupManifestWriter, EscapesOnlyQuotesBackslashesAndControls) {
  BackupManifest m = one_file_manifest();
  // A quote, a backslash and a control character, which must be escaped, followed by a slash, a
  // two-byte UTF-8 letter and DEL, which must go through as they are.
  m.appVersion = "a\"b\\c\x01/\xc3\xa9\x7f";
  m.files.clear();
  const std::string text = write_manifest_json(m);
  EXPECT_NE(text.find(R"("appVersion":"a\"b\\c\u0001/)"
                      "\xc3\xa9\x7f\""),
            std::string::npos)
      << text;
  // An empty list is still written, because the reader requires the files member.
  EXPECT_NE(text.find(R"("files":[]})"), std::string::npos);
  const auto read = read_backup_manifest(text);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, m);
}

TEST(BackupManifestWriter, TenThousandEntriesRoundTripByteForByte) {
  BackupManifest m = one_file_manifest();
  // Negative to show that the time keeps its sign on the way through.
  m.createdMs = -1;
  m.counts = counts_of({1, 2, 3, 4, 5, 6, 7, 8, 9}, true);
  m.files.clear();
  // Sizes start at 2^53 + 1 = 9007199254740993, the first whole number a double cannot hold:
  // passing through one would give 9007199254740992 and break the comparison. The step makes every
  // size different, so swapped entries are noticed.
  for (std::uint64_t i = 0; i < 10'000; ++i)
    m.files.push_back({"recordings/s-" + std::to_string(i) + ".gt7rec",
                       (std::uint64_t{1} << 53) + 1 + i * 7919, kDigest});
  // The largest 64-bit value, 2^64 - 1, which a signed integer could not hold.
  m.files.back().size = 18446744073709551615u;
  const std::string text = write_manifest_json(m);
  const auto read = read_backup_manifest(text);
  ASSERT_TRUE(read.ok()) << json::json_error_text(read.error());
  EXPECT_EQ(*read, m);
  // Equal values alone would not show a change in formatting or member order; writing the result
  // again and comparing the bytes does.
  EXPECT_EQ(write_manifest_json(*read), text);
}

TEST(BackupManifestEntry, FoundOnlyByItsExactName) {
  EXPECT_EQ(find_manifest_entry({}), std::nullopt);
  // Near misses only: one differs in case and one has a trailing blank, so a lookup that folds
  // case or trims would wrongly find an entry.
  ArchiveEntryIndex entries = {
      {"Manifest.json", {10, 0}}, {"manifest.json ", {11, 1}}, {"gt7.db", {12, 2}}};
  EXPECT_EQ(find_manifest_entry(entries), std::nullopt);
  entries["manifest.json"] = {13, 3};
  // The near misses are still in the index, so the numbers 13 and 3 prove that the exact name was
  // chosen and not a neighbour.
  EXPECT_EQ(find_manifest_entry(entries), (ArchiveEntryInfo{13, 3}));
}

}  // namespace
}  // namespace varnell_core::backup::archive
