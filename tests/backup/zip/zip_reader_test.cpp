/*
 * Runs ZipReader, hash_archive_entry and read_archive_entry over forged archives. Bytes pass the
 * structure check first, and the directory it found is what the reader opens. Opening refuses
 * headers that contradict each other, while encryption, unknown methods and damaged data show only
 * once an entry is read. The hash is held to an expected size and the read to a limit, and the two
 * can word the same fault differently, so the main table keeps a text for each.
 */
#include "backup/zip/zip_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backup/zip/entry_reading.h"
#include "backup/zip/zip_structure.h"
#include "codec/sha256.h"
#include "support/zip_forge.h"

namespace {

using namespace varnell_test::zip_forge;
namespace zip = varnell_core::backup::zip;

// The reader over forged bytes, after the structure check, or the first text.
varnell_core::Result<zip::ZipReader> open_reader(const std::string& bytes) {
  const int fd = memory_file(bytes);
  auto directory = zip::validate_zip_structure(fd, bytes.size());
  // The reader has not been given the descriptor yet, so this path has to close it.
  if (!directory) {
    ::close(fd);
    return varnell_core::fail(std::move(directory).error());
  }
  return zip::ZipReader::open(fd, *directory);
}

// When read is empty the content must hash to the value in hashed, so such a case needs a digest
// there and not an error text.
struct ReaderCase {
  const char* label;
  std::string bytes;
  std::uint64_t expected;  // the size hashed against and the read limit
  std::string hashed;      // the digest, or the text of hash_archive_entry
  std::string read;        // the text of read_archive_entry, "" when it gives the content
};

std::string sha(std::string_view text) { return varnell_core::codec::sha256_hex(text); }

// Builds the 16-byte record that follows an entry's data when flag 8 is set: signature, CRC,
// compressed size, then full size, four bytes each. Swapping the two sizes would describe another
// entry.
std::string descriptor(std::string_view content, std::uint32_t compressed) {
  std::string out = "PK\x07\x08";
  put32(out, crc32(content));
  put32(out, compressed);
  put32(out, static_cast<std::uint32_t>(content.size()));
  return out;
}

// Entry "b" lies inside the stored data of entry "a".
std::string overlapping() {
  // A header of 30 bytes plus a one-byte name gives 31, so with two bytes on each side the content
  // of "a" is 35 bytes long.
  const std::string inner = local_header({.name = "b"}) + "";
  const std::string outer_content = "xx" + inner + "yy";
  std::string bytes = local_header({.crc = crc32(outer_content),
                                    .compressed = static_cast<std::uint32_t>(outer_content.size()),
                                    .size = static_cast<std::uint32_t>(outer_content.size()),
                                    .name = "a"}) +
                      outer_content;
  // Taken before the directory is appended, since it has to be the directory's own start: 31 bytes
  // of header and 35 of content make 66.
  const auto offset = static_cast<std::uint32_t>(bytes.size());
  // The header of "b" is listed at 33, which is past the 31-byte header of "a" and the two leading
  // bytes of its content. Both entries are well formed alone; only their ranges collide.
  const std::string directory =
      central_header({.crc = crc32(outer_content),
                      .compressed = static_cast<std::uint32_t>(outer_content.size()),
                      .size = static_cast<std::uint32_t>(outer_content.size()),
                      .name = "a"}) +
      central_header({.local_offset = 30 + 1 + 2, .name = "b"});
  bytes += directory;
  return bytes + end_record({.entries_on_disk = 2,
                             .total_entries = 2,
                             .directory_size = static_cast<std::uint32_t>(directory.size()),
                             .directory_offset = offset});
}

TEST(ZipReader, ReaderTable) {
  const std::string text = "the quick brown fox jumps over the lazy dog, again and again";
  const std::string ten = "0123456789";
  // Its length goes into the data descriptor, and all but its last four bytes make the cut stream.
  const std::string packed = deflated(text);
  const std::string kUnsupported = "unsupported Zip archive: ";
  // Some archives give two texts: 11 bytes declared as 10 expand beyond the declared size for the
  // hash but are a truncated entry for the read, and stream faults carry the "corrupt ZIP entry: "
  // prefix only from the hash. In the garbage case the first byte is 0xFF, whose two block-type
  // bits are both set, a type deflate reserves, so decoding stops at once.
  const std::vector<ReaderCase> cases = {
      {"stored", forge({{.content = text, .method = 0}}).bytes, text.size(), sha(text), ""},
      {"deflated", forge({{.content = text}}).bytes, text.size(), sha(text), ""},
      {"empty", forge({{.content = ""}}).bytes, 0, sha(""), ""},
      {"data descriptor",
       forge({{.content = text, .flags = 8, .trailer = descriptor(text, packed.size())},
              {.name = "b", .content = ten}})
           .bytes,
       text.size(), sha(text), ""},
      {"ZIP64 sizes", forge({{.content = text, .zip64 = Entry::Zip64::field}}).bytes, text.size(),
       sha(text), ""},
      {"encrypted", forge({{.content = text, .flags = 1}}).bytes, text.size(),
       kUnsupported + "encrypted entries", kUnsupported + "encrypted entries"},
      {"strong encryption", forge({{.content = text, .flags = 0x41}}).bytes, text.size(),
       kUnsupported + "encrypted entries", kUnsupported + "encrypted entries"},
      {"method 12", forge({{.content = text, .method = 12}}).bytes, text.size(),
       kUnsupported + "compression method 12", kUnsupported + "compression method 12"},
      {"method 14", forge({{.content = text, .method = 14}}).bytes, text.size(),
       kUnsupported + "compression method 14", kUnsupported + "compression method 14"},
      {"declared 10 inflating to 11", forge({{.content = ten + "x", .size = 10}}).bytes, 10,
       "ZIP entry expands beyond declared size", "truncated ZIP entry"},
      {"declared 10 inflating to 9", forge({{.content = "012345678", .size = 10}}).bytes, 10,
       "truncated ZIP entry", "truncated ZIP entry"},
      {"bad CRC", forge({{.content = text, .crc = 1234}}).bytes, text.size(),
       "corrupt ZIP entry: invalid checksum", "invalid checksum"},
      {"cut data", forge({{.content = text, .data = packed.substr(0, packed.size() - 4)}}).bytes,
       text.size(), "corrupt ZIP entry: unexpected end of compressed ZIP entry data",
       "unexpected end of compressed ZIP entry data"},
      {"garbage data", forge({{.content = text, .data = std::string(20, '\xFF')}}).bytes,
       text.size(), "corrupt ZIP entry: corrupt deflate stream: invalid block type",
       "corrupt deflate stream: invalid block type"},
      {"stored sizes differ", forge({{.content = ten, .method = 0, .size = 9}}).bytes, 9,
       "invalid Zip archive: stored entry sizes differ",
       "invalid Zip archive: stored entry sizes differ"},
  };
  for (const ReaderCase& c : cases) {
    auto reader = open_reader(c.bytes);
    // Opening has to succeed even for encrypted or damaged entries, since their faults belong to
    // reading.
    ASSERT_TRUE(reader) << c.label << ": " << reader.error();
    auto hashed = zip::hash_archive_entry(*reader, 0, c.expected);
    // Digest and error text share one string, so a single comparison covers both outcomes and a
    // mismatch prints what came instead.
    EXPECT_EQ(hashed ? *hashed : hashed.error(), c.hashed) << c.label;
    // The same reader is used again after the hash, so a pass, even a failed one, must not disturb
    // the next.
    auto read = zip::read_archive_entry(*reader, 0, c.expected);
    if (c.read.empty()) {
      EXPECT_TRUE(read) << c.label << ": " << read.error();
      if (read) {
        EXPECT_EQ(sha(*read), c.hashed) << c.label;
      }
    } else {
      EXPECT_EQ(read ? std::string("read") : read.error(), c.read) << c.label;
    }
  }
}

TEST(ZipReader, RefusesWhatItCannotTrustAtOpening) {
  const std::string text = "content";
  // These texts come from whichever step of open_reader fails first. A local name of "b.json" is
  // reported as differing, while the longer "ab.json" already counts as a bad header, as does a
  // claim of 200 compressed bytes for seven bytes of content.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {overlapping(), "invalid Zip archive: overlapping entries"},
      {forge({{.content = text, .zip64 = Entry::Zip64::missing}}).bytes,
       "invalid Zip archive: missing ZIP64 extended information"},
      {forge({{.content = text, .local_name = "b.json"}}).bytes,
       "invalid Zip archive: local file name differs from the central directory"},
      {forge({{.content = text, .local_name = "ab.json"}}).bytes,
       "invalid Zip archive: bad local file header"},
      {forge({{.content = text, .compressed = 200}}).bytes,
       "invalid Zip archive: bad local file header"},
  };
  for (const auto& [bytes, error] : cases) {
    auto reader = open_reader(bytes);
    EXPECT_EQ(reader ? std::string("opened") : reader.error(), error);
  }
}

TEST(ZipReader, ReportsTheDirectoryAndItsEntries) {
  const Archive archive = forge({{.name = "manifest.json", .content = "{}"},
                                 {.name = "gt7.db", .content = "db!", .method = 0}});
  auto reader = open_reader(archive.bytes);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->count(), 2u);
  EXPECT_EQ(reader->directory_offset(), archive.directory_offset);
  // Entries are numbered from 0 in directory order, so 1 is the database. It is stored, which is
  // why both its sizes are 3.
  EXPECT_EQ(reader->entry(1).name, "gt7.db");
  EXPECT_EQ(reader->entry(1).size, 3u);
  EXPECT_EQ(reader->entry(1).compressed, 3u);
  EXPECT_EQ(reader->find("gt7.db"), 1u);
  EXPECT_FALSE(reader->find("GT7.db"));
  // With two entries, index 2 is the first one past the end; it gives an error and not an access
  // out of range.
  auto missing = reader->open_entry(2);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "specified file not found in archive");
}

TEST(ReadArchiveEntry, HoldsToItsLimit) {
  auto reader = open_reader(forge({{.content = "0123456789"}}).bytes);
  ASSERT_TRUE(reader) << reader.error();
  auto whole = zip::read_archive_entry(*reader, 0, 10);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(*whole, "0123456789");
  // The limit is inclusive: 10 admits the ten bytes above, and 9 is an error rather than a
  // shortened text.
  auto over = zip::read_archive_entry(*reader, 0, 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "ZIP entry exceeds read limit");
}

// A deflated entry of many chunks that yields more than declared is stopped at the first chunk
// that crosses the size, so the hash never reads the rest.
TEST(HashArchiveEntry, StopsAtTheChunkThatCrossesTheSize) {
  // This is 1,048,576 bytes. With 64 KiB chunks the first brings 65,536 and the second 131,072,
  // which crosses the declared 100,000.
  const std::string big(1 << 20, 'z');
  auto reader = open_reader(forge({{.content = big, .size = 100'000}}).bytes);
  ASSERT_TRUE(reader) << reader.error();
  auto hashed = zip::hash_archive_entry(*reader, 0, 100'000);
  ASSERT_FALSE(hashed);
  EXPECT_EQ(hashed.error(), "ZIP entry expands beyond declared size");
  // The header still declares 100,000, yet the whole content hashes: the size that counts here is
  // the argument, so callers must pass the one they mean to enforce.
  auto exact = zip::hash_archive_entry(*reader, 0, big.size());
  EXPECT_EQ(exact ? *exact : exact.error(), sha(big));
}

// A long run of one byte deflates to matches of up to 258 bytes; when the last of them
// crosses a 64 KiB read, every compressed byte is already taken while inflate still owes the
// rest of that match, which the next read must deliver rather than call the data cut off.
TEST(HashArchiveEntry, ReadsAFinalMatchThatCrossesAChunk) {
  // The lengths run 1, 3 and 4 bytes past one chunk and 1 past two. For 65,537, one literal and
  // 254 matches of 258 give 65,533 bytes, so a last match of 4 puts three bytes into the first
  // read and owes one to the second.
  for (const std::size_t length : {65'537u, 65'539u, 65'540u, 131'073u}) {
    const std::string run(length, 'Q');
    auto reader = open_reader(forge({{.content = run}}).bytes);
    ASSERT_TRUE(reader) << reader.error();
    auto hashed = zip::hash_archive_entry(*reader, 0, run.size());
    EXPECT_EQ(hashed ? *hashed : hashed.error(), sha(run)) << length;
    auto read = zip::read_archive_entry(*reader, 0, run.size());
    EXPECT_EQ(read ? sha(*read) : read.error(), sha(run)) << length;
  }
}

}  // namespace
