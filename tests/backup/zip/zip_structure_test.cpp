/*
 * Checks the two structural passes over a ZIP file, using forged bytes in memory files.
 * validate_zip_structure judges the end record, the ZIP64 records and the central directory, and
 * gives the directory's offset and entry count. scan_fallback_zip_directories looks through the
 * bytes before the end record for other end records that state too many entries or carry ZIP64
 * markers. The first also reports what the second finds, as the end of the scan's table shows.
 * Helpers turn each result into its text, with "" for a pass.
 */
#include "backup/zip/zip_structure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/zip_forge.h"

namespace {

using namespace varnell_test::zip_forge;
using varnell_core::backup::zip::scan_fallback_zip_directories;
using varnell_core::backup::zip::validate_zip_structure;
using varnell_core::backup::zip::ValidatedDirectory;

// "" when the structure passes, else its text.
std::string structure_error(const std::string& bytes) {
  const int fd = memory_file(bytes);
  auto result = validate_zip_structure(fd, bytes.size());
  ::close(fd);
  return result ? std::string() : result.error();
}

std::string scan_error(const std::string& bytes, std::uint64_t length) {
  const int fd = memory_file(bytes);
  // The last argument is where a 22-byte end record without a comment starts. The length must be
  // at least 22, or the unsigned subtraction wraps round.
  auto result = scan_fallback_zip_directories(fd, length, length - 22);
  ::close(fd);
  return result ? std::string() : result.error();
}

std::string one_entry(const std::string& name) {
  return forge({{.name = name, .content = "x"}}).bytes;
}

// Empty stored entries keep an archive of 10,000 small, and the numbers keep the names distinct,
// so the duplicate check stays out of the way.
std::vector<Entry> numbered(std::size_t count) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back({.name = "f" + std::to_string(i), .content = "", .method = 0});
  return entries;
}

// States a total with no directory records behind it. The count limit therefore has to be applied
// before the directory is walked, or the error would be about truncation.
std::string with_total(std::uint64_t total, bool zip64) {
  const auto total16 = static_cast<std::uint16_t>(total);
  if (!zip64) return end_record({.entries_on_disk = total16, .total_entries = total16});
  std::string out = zip64_end({.entries_on_disk = total, .total_entries = total});
  // The ZIP64 record is the first thing in these bytes, hence offset 0; the 0xFFFF counts in the
  // end record below send the check to it.
  out += zip64_locator({.end_offset = 0});
  return out + end_record({.entries_on_disk = 0xFFFF, .total_entries = 0xFFFF});
}

// A directory whose record claims an extra field beyond the directory's end.
std::string extra_past_end() {
  // The header claims 40 extra bytes that are not there, while the directory size counts only the
  // bytes present, so the claim runs past the directory's end.
  std::string record = central_header({.extra_length = 40});
  std::string bytes = record;
  return bytes + end_record({.entries_on_disk = 1,
                             .total_entries = 1,
                             .directory_size = static_cast<std::uint32_t>(record.size())});
}

// A Unix mode sits in the upper 16 bits of the external attributes, and 0120777 is a link with all
// permissions. It means that only if the high byte of made_by names host 3: 0x031E is refused,
// while 0x001E passes with the same bits.
std::string symlink_entry(std::uint16_t made_by) {
  return forge({{.name = "link", .content = "x", .made_by = made_by, .external = 0120777u << 16}})
      .bytes;
}

struct StructureCase {
  const char* label;
  std::string bytes;
  std::string error;  // "" passes
};

TEST(ValidateZipStructure, ForgedTable) {
  const std::string sound = one_entry("a.json");
  const std::string kTrailing = "ZIP comments or trailing bytes are not supported";
  // Also the text when the two entry counts differ, such as 3 on this disk of 4 in total.
  const std::string kMulti = "multi-disk ZIP archives are not supported";
  // The limit is inclusive: 10,000 entries pass and 10,001 do not, with or without ZIP64.
  const std::string kLimits = "backup entry count is outside allowed limits";
  // Length is counted in bytes, from 1 to 1,024.
  const std::string kName = "ZIP entry name is empty or too long";
  // A ZIP64 locator takes 20 bytes and the end record 22, so 42 bytes have room for both and 41 do
  // not; the two marker cases around that size get different texts. In the overflow case, 2 plus
  // the largest 64-bit size wraps to 1, which would pass a plain bounds check. Names are compared
  // without regard to case for ASCII letters only, so the two accented names may stand together.
  const std::vector<StructureCase> cases = {
      {"21 bytes", std::string(21, '\0'), "invalid or truncated ZIP archive"},
      {"22-byte empty archive", end_record({}), ""},
      {"one entry", sound, ""},
      {"appended byte", sound + "x", kTrailing},
      {"comment", end_record({.comment_length = 3, .comment = "abc"}), kTrailing},
      // Regression: an archive without any end record (a cut download) read as one with a
      // comment.
      {"no end record", std::string(40, 'z'), "invalid or truncated ZIP archive"},
      {"cut in its data", sound.substr(0, sound.size() / 2), "invalid or truncated ZIP archive"},
      {"cut in its end record", sound.substr(0, sound.size() - 1),
       "invalid or truncated ZIP archive"},
      {"end record 65,535 bytes before the end", sound + std::string(0xFFFF, 'x'), kTrailing},
      {"3 on disk of 4", end_record({.entries_on_disk = 3, .total_entries = 4}), kMulti},
      {"disk 1", end_record({.disk = 1}), kMulti},
      {"directory on disk 1", end_record({.directory_disk = 1}), kMulti},
      {"0xFFFF without locator", std::string(20, '\0') + end_record({.total_entries = 0xFFFF}),
       kMulti},
      {"marker under 42 bytes", std::string(19, '\0') + end_record({.total_entries = 0xFFFF}),
       "invalid ZIP64 locator"},
      {"marker alone", end_record({.directory_offset = 0xFFFFFFFF}), "invalid ZIP64 locator"},
      {"locator of 2 disks",
       zip64_end({}) + zip64_locator({.disks = 2}) + end_record({.total_entries = 0xFFFF}), kMulti},
      {"ZIP64 record past the file",
       zip64_locator({.end_offset = 1000}) + end_record({.total_entries = 0xFFFF}),
       "invalid ZIP64 end record"},
      {"ZIP64 record on disk 1",
       zip64_end({.disk = 1}) + zip64_locator({}) + end_record({.total_entries = 0xFFFF}), kMulti},
      {"ZIP64 counts differ",
       zip64_end({.entries_on_disk = 1}) + zip64_locator({}) +
           end_record({.total_entries = 0xFFFF}),
       kMulti},
      {"ZIP64 empty", forge({}, true).bytes, ""},
      {"ZIP64 one entry", forge({{.content = "x"}}, true).bytes, ""},
      {"10,001 standard", with_total(10'001, false), kLimits},
      {"10,001 ZIP64", with_total(10'001, true), kLimits},
      {"10,000 standard", forge(numbered(10'000)).bytes, ""},
      {"10,000 ZIP64", forge(numbered(10'000), true).bytes, ""},
      {"directory past the end record", end_record({.directory_size = 1}),
       "invalid ZIP central directory bounds"},
      {"directory past the ZIP64 record",
       zip64_end({.directory_size = 1}) + zip64_locator({}) + end_record({.total_entries = 0xFFFF}),
       "invalid ZIP central directory bounds"},
      {"offset + size overflow",
       zip64_end({.directory_size = ~0ull, .directory_offset = 2}) + zip64_locator({}) +
           end_record({.total_entries = 0xFFFF}),
       "central directory size overflow"},
      {"count above the records", end_record({.entries_on_disk = 1, .total_entries = 1}),
       "truncated ZIP central directory"},
      {"wrong header signature",
       [] {
         // One more than the real signature 0x02014B50; the directory's size and counts are right,
         // so nothing else can cause the refusal.
         std::string record = central_header({.signature = 0x02014B51});
         return record + end_record({.entries_on_disk = 1,
                                     .total_entries = 1,
                                     .directory_size = static_cast<std::uint32_t>(record.size())});
       }(),
       "invalid ZIP central directory entry"},
      {"name of 0 bytes", one_entry(""), kName},
      {"name of 1 byte", one_entry("a"), ""},
      {"name of 1,024 bytes", one_entry(std::string(1024, 'n')), ""},
      {"name of 1,025 bytes", one_entry(std::string(1025, 'n')), kName},
      {"name 0xE9", one_entry("\xE9"), "ZIP entry names must be UTF-8"},
      {"case duplicate",
       forge({{.name = "Tracks/A.json", .content = "1"}, {.name = "tracks/a.JSON", .content = "2"}})
           .bytes,
       "duplicate case-insensitive archive path: tracks/a.JSON"},
      {"E acute against e acute",
       forge({{.name = "\xC3\x89.json", .content = "1"}, {.name = "\xC3\xA9.json", .content = "2"}})
           .bytes,
       ""},
      {"host 3 link", symlink_entry(0x031E), "symbolic links are not allowed in backups"},
      {"host 0 link bits", symlink_entry(0x001E), ""},
      {"extra past the end", extra_past_end(), "truncated ZIP central directory entry"},
      {"spare bytes before the end record", forge({{.content = "x"}}, false, "spare").bytes, ""},
  };
  for (const StructureCase& c : cases) EXPECT_EQ(structure_error(c.bytes), c.error) << c.label;
}

TEST(ValidateZipStructure, GivesTheDirectoryItWalked) {
  const Archive archive =
      forge({{.name = "a.json", .content = "{}"}, {.name = "b", .content = ""}});
  const int fd = memory_file(archive.bytes);
  auto result = validate_zip_structure(fd, archive.bytes.size());
  ::close(fd);
  ASSERT_TRUE(result) << result.error();
  // The offset must be where the forge put the directory, as the reader starts from it, and 2 is
  // the number of entries.
  EXPECT_EQ(*result, (ValidatedDirectory{archive.directory_offset, 2}));
}

// A candidate end record at `position` of a file of `length` bytes that ends in a sound
// 22-byte end record; `before` fills the start.
std::string with_candidate(const std::string& before, std::uint64_t position,
                           const EndRecord& candidate, std::uint64_t length = 400) {
  std::string bytes = before;
  bytes.resize(position, '\0');
  bytes += end_record(candidate);
  // The length must be at least the position plus 44, or this cuts into the candidate. With 100
  // and 400 the candidate fills bytes 100 to 121, zeros run to 377 and the sound record starts at
  // 378.
  bytes.resize(length - 22, '\0');
  return bytes + end_record({});
}

// The signature that opens a central directory header. An excessive count is refused only where
// the candidate points at these bytes.
const std::string kCentral = "PK\x01\x02";
const std::string kTooMany = "fallback ZIP directory exceeds the allowed raw entry count";
const std::string kAmbiguous = "ambiguous ZIP64 fallback directory is not supported";

TEST(ScanFallbackZipDirectories, EdgeCases) {
  const EndRecord many{.entries_on_disk = 10'001, .total_entries = 10'001, .directory_offset = 0};
  // The directory is looked for at the stated offset and also at the position less the size: 100 -
  // 60 = 40, just where the header follows 40 zeros. Either count being too high is enough. A
  // marker needs no header, but the candidate's comment must fit in the file: from 122, a comment
  // of 278 bytes ends exactly at 400 and counts, while one of 400 does not. The record at 65,526
  // straddles 65,536, so steps must overlap to see it whole.
  const std::vector<StructureCase> cases = {
      {"10,001 below with a directory header at its offset", with_candidate(kCentral, 100, many),
       kTooMany},
      {"10,001 below without a directory header", with_candidate("", 100, many), ""},
      {"10,001 with a header at its position less its size",
       with_candidate(std::string(40, '\0') + kCentral, 100,
                      {.entries_on_disk = 10'001, .total_entries = 10'001, .directory_size = 60}),
       kTooMany},
      {"10,001 at or after its position",
       with_candidate(
           kCentral, 100,
           {.entries_on_disk = 10'001, .total_entries = 10'001, .directory_offset = 100}),
       ""},
      {"10,000 below",
       with_candidate(kCentral, 100, {.entries_on_disk = 10'000, .total_entries = 10'000}), ""},
      {"10,001 on disk, 3 in total",
       with_candidate(kCentral, 100, {.entries_on_disk = 10'001, .total_entries = 3}), kTooMany},
      {"size marker",
       with_candidate("", 100,
                      {.entries_on_disk = 1, .total_entries = 1, .directory_size = 0xFFFFFFFF}),
       kAmbiguous},
      {"count marker", with_candidate("", 7, {.entries_on_disk = 0xFFFF}), kAmbiguous},
      {"comment past the end",
       with_candidate("", 100, {.total_entries = 0xFFFF, .comment_length = 400}), ""},
      {"comment ending at the end",
       with_candidate("", 100, {.total_entries = 0xFFFF, .comment_length = 400 - 122}), kAmbiguous},
      {"10 bytes before a step's end",
       with_candidate("", 65'536 - 10, {.total_entries = 0xFFFF}, 70'000), kAmbiguous},
      {"just after a step's start",
       with_candidate("", 65'536 + 1, {.total_entries = 0xFFFF}, 70'000), kAmbiguous},
      {"the earlier of two decides",
       [&] {
         // The record at 200 alone would give the count error, so the marker's text shows that the
         // one at 50 was judged first.
         std::string bytes = with_candidate(kCentral, 200, many);
         const std::string marker = end_record({.total_entries = 0xFFFF});
         // The replacement is as long as what it replaces, so the record at 200 stays in place.
         return bytes.replace(50, marker.size(), marker);
       }(),
       kAmbiguous},
  };
  for (const StructureCase& c : cases)
    EXPECT_EQ(scan_error(c.bytes, c.bytes.size()), c.error) << c.label;
  // Through the structure check, unchanged.
  EXPECT_EQ(structure_error(with_candidate(kCentral, 100, many)), kTooMany);
}

TEST(ScanFallbackZipDirectories, ReadsNothingForTheEndRecordAlone) {
  // No bytes lie before an end record at 0, and a read on descriptor -1 would fail, so success
  // shows that none was made.
  EXPECT_TRUE(scan_fallback_zip_directories(-1, 22, 0));
}

TEST(ScanFallbackZipDirectories, AFileShorterThanItsLengthIsTruncated) {
  const std::string bytes = with_candidate("", 10, {});
  const int fd = memory_file(bytes);
  // The file has 400 bytes but 500 are claimed, which puts the end record at 478. Reading up to
  // there runs out of data, and that must be an error, not a shorter scan that passes.
  auto result = scan_fallback_zip_directories(fd, bytes.size() + 100, bytes.size() + 78);
  ::close(fd);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "invalid or truncated ZIP archive: failed to fill whole buffer");
}

}  // namespace
