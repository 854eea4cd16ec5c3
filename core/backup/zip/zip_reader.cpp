/*
 * Turns a directory that has passed validation into a list of entries and hands out a
 * decompressing stream for each. Opening reads every directory record, follows it to its local
 * header, and then checks that the entries' byte ranges do not overlap. A stream reads its
 * compressed range through a bounded input, either copying it or inflating it, and keeps a running
 * CRC-32 that it compares at the end. The reader owns the descriptor while streams borrow its
 * number, and reads at absolute offsets let several streams share it.
 */
#include "backup/zip/zip_reader.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

#include "backup/zip/file_reads.h"
#include "util/os_error.h"

namespace varnell_core::backup::zip {
namespace {

constexpr std::size_t kInputChunk = 65'536;

std::string invalid(std::string_view detail) {
  return "invalid Zip archive: " + std::string(detail);
}
std::string unsupported(std::string_view detail) {
  return "unsupported Zip archive: " + std::string(detail);
}

// The 0xFFFFFFFF fields of a directory record from its ZIP64 field, in APPNOTE order.
Status<> apply_zip64_field(std::span<const std::uint8_t> extra, std::uint32_t size32,
                           std::uint32_t compressed32, std::uint32_t offset32, ZipEntryInfo& entry,
                           std::uint64_t& local_offset) {
  const bool need_size = size32 == 0xFFFFFFFF;
  const bool need_compressed = compressed32 == 0xFFFFFFFF;
  const bool need_offset = offset32 == 0xFFFFFFFF;
  // Without a 0xFFFFFFFF marker the 32-bit values stand, and the extra data is not examined.
  if (!need_size && !need_compressed && !need_offset) return ok_status();
  for (std::size_t at = 0; extra.size() - at >= 4;) {
    const std::uint16_t id = le16(extra.data() + at);
    const std::uint16_t length = le16(extra.data() + at + 2);
    // This check keeps `at` from passing the end, so the unsigned subtraction in the loop
    // condition cannot wrap. A field of length 5 at offset 0 moves `at` to 9.
    if (extra.size() - at - 4 < length) break;
    if (id == 1) {
      const std::uint8_t* field = extra.data() + at + 4;
      std::size_t left = length;
      // Values are packed without gaps for absent ones, so their position depends on which markers
      // are set. With size and offset marked, bytes 0 to 7 are the size and 8 to 15 the offset;
      // with the offset alone, it comes first.
      auto take = [&](std::uint64_t& value) {
        if (left < 8) return false;
        value = le64(field);
        field += 8;
        left -= 8;
        return true;
      };
      if ((need_size && !take(entry.size)) || (need_compressed && !take(entry.compressed)) ||
          (need_offset && !take(local_offset)))
        return fail(invalid("ZIP64 extended information is too short"));
      return ok_status();
    }
    at += 4 + length;
  }
  return fail(invalid("missing ZIP64 extended information"));
}

// The file bytes of one entry, from its local header up to but not including `end`, kept for the
// overlap check in `open`.
struct Range {
  std::uint64_t begin;
  std::uint64_t end;
};

// One directory record at `p`: its entry and the local header it points at, checked.
Result<ZipEntryInfo> read_entry(int fd, std::uint64_t& p, std::uint64_t directory_offset,
                                Range& range) {
  std::array<std::uint8_t, 46> header{};
  if (read_exact_at(fd, p, header).outcome != ReadOutcome::full ||
      le32(header.data()) != kCentralSignature)
    return fail(invalid("central directory changed"));
  ZipEntryInfo entry;
  entry.flags = le16(header.data() + 8);
  entry.method = le16(header.data() + 10);
  entry.crc = le32(header.data() + 16);
  const std::uint32_t compressed32 = le32(header.data() + 20);
  const std::uint32_t size32 = le32(header.data() + 24);
  const std::uint16_t name_length = le16(header.data() + 28);
  const std::uint16_t extra_length = le16(header.data() + 30);
  const std::uint16_t comment_length = le16(header.data() + 32);
  const std::uint32_t offset32 = le32(header.data() + 42);
  entry.compressed = compressed32;
  entry.size = size32;
  std::uint64_t local_offset = offset32;
  // The name and the extra data are read together, name first. The record's comment is not read,
  // but its length still counts when `p` moves on to the next record.
  std::vector<std::uint8_t> variable(name_length + extra_length);
  if (read_exact_at(fd, p + 46, variable).outcome != ReadOutcome::full)
    return fail(invalid("central directory changed"));
  entry.name.assign(reinterpret_cast<const char*>(variable.data()), name_length);
  if (auto applied = apply_zip64_field(std::span(variable).subspan(name_length), size32,
                                       compressed32, offset32, entry, local_offset);
      !applied)
    return fail(std::move(applied).error());
  p += 46ull + name_length + extra_length + comment_length;

  std::array<std::uint8_t, 30> local{};
  // The offset may be any 64-bit value from the ZIP64 field, so it is compared before subtracting.
  // The fixed 30 bytes of the header must fit in front of the directory.
  if (local_offset > directory_offset || directory_offset - local_offset < 30 ||
      read_exact_at(fd, local_offset, local).outcome != ReadOutcome::full ||
      le32(local.data()) != kLocalSignature)
    return fail(invalid("bad local file header"));
  const std::uint16_t local_name_length = le16(local.data() + 26);
  // The local header's own extra length is used, since it can differ from the one in the
  // directory. A header at 0 with a 5-byte name and no extra data puts the data at 35; with 100
  // compressed bytes the range is 0 to 135.
  const std::uint64_t data_offset = local_offset + 30 + local_name_length + le16(local.data() + 28);
  // Equal name lengths are required here, before the byte comparison below, which would otherwise
  // run over the wrong part of `variable`.
  if (local_name_length != name_length || data_offset > directory_offset ||
      directory_offset - data_offset < entry.compressed)
    return fail(invalid("bad local file header"));
  std::vector<std::uint8_t> local_name(local_name_length);
  if (read_exact_at(fd, local_offset + 30, local_name).outcome != ReadOutcome::full ||
      !std::equal(local_name.begin(), local_name.end(), variable.begin()))
    return fail(invalid("local file name differs from the central directory"));
  entry.data_offset = data_offset;
  range = {local_offset, data_offset + entry.compressed};
  return entry;
}

// Data read from the file within one entry's compressed range.
class RangeInput {
 public:
  RangeInput(int fd, std::uint64_t offset, std::uint64_t length)
      : fd_(fd), offset_(offset), left_(length) {}
  std::uint64_t left() const { return left_; }
  Result<std::size_t> read(std::span<std::uint8_t> out) {
    // The request is cut to what remains of the range, so bytes of the next entry are not handed
    // out. Zero then means the range is used up, while a file that ends sooner is an error.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_));
    if (wanted == 0) return std::size_t{0};
    const auto read = read_exact_at(fd_, offset_, out.first(wanted));
    if (read.outcome == ReadOutcome::short_file) return fail("unexpected end of ZIP entry data");
    if (read.outcome == ReadOutcome::error) return fail(util::os_error_text(read.error));
    offset_ += wanted;
    left_ -= wanted;
    return wanted;
  }

 private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t left_;
};

// Passes stored bytes through unchanged. The checksum is compared when the input runs out, so a
// caller that stops before the zero read has not had it checked.
class StoredStream final : public ZipEntryStream {
 public:
  StoredStream(int fd, const ZipEntryInfo& entry)
      : input_(fd, entry.data_offset, entry.compressed), crc_expected_(entry.crc) {}
  Result<std::size_t> read(std::span<std::uint8_t> out) override {
    // An empty buffer would also make the input return zero, which would be taken for the end and
    // compare an unfinished checksum.
    if (out.empty()) return std::size_t{0};
    auto got = input_.read(out);
    if (!got) return got;
    if (*got == 0) {
      if (crc_ != crc_expected_) return fail("invalid checksum");
      return std::size_t{0};
    }
    crc_ = ::crc32_z(crc_, out.data(), *got);
    return got;
  }

 private:
  RangeInput input_;
  std::uint32_t crc_expected_;
  uLong crc_ = 0;
};

// Inflates an entry from `buffer_`, which is refilled from the compressed range, straight into the
// caller's buffer. `start` must succeed before the first `read`, and `ended_` records that the
// deflate data reached its end marker.
class InflateStream final : public ZipEntryStream {
 public:
  InflateStream(int fd, const ZipEntryInfo& entry)
      : input_(fd, entry.data_offset, entry.compressed),
        crc_expected_(entry.crc),
        buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(entry.compressed, kInputChunk))) {}
  ~InflateStream() override {
    // `inflateEnd` belongs to a successful `inflateInit2`, so a stream whose start failed skips
    // it.
    if (started_) ::inflateEnd(&z_);
  }
  Status<> start() {
    // Negative window bits select raw deflate, as ZIP entries carry no zlib header or trailer.
    if (::inflateInit2(&z_, -MAX_WBITS) != Z_OK) return fail("out of memory");
    started_ = true;
    return ok_status();
  }
  Result<std::size_t> read(std::span<std::uint8_t> out) override {
    if (out.empty()) return std::size_t{0};
    if (ended_) return finish();
    // zlib counts output space in a `uInt`, so one call serves at most 1 GiB and the caller reads
    // again for more.
    out = out.first(std::min<std::size_t>(out.size(), 1u << 30));
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT32_MAX));
    while (z_.avail_out > 0) {
      // Refilled once inflate has taken everything, because a new read overwrites `buffer_` from
      // its start.
      if (z_.avail_in == 0 && input_.left() > 0) {
        VARNELL_ASSIGN_OR_RETURN(auto got, input_.read(buffer_));
        z_.next_in = buffer_.data();
        z_.avail_in = static_cast<uInt>(got);
      }
      // With every input byte taken, inflate may still owe output (a match that the last
      // read cut short); only when it makes no progress is the data cut off.
      const int status = ::inflate(&z_, Z_NO_FLUSH);
      // Output made together with the end marker is still returned by this call, and the following
      // call goes to `finish`.
      if (status == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (status == Z_BUF_ERROR && z_.avail_in == 0 && input_.left() == 0) {
        // If 1,000 bytes came out before the data ran dry, they are returned now. The next call
        // makes no progress at all, finds its buffer untouched and reports the error.
        if (z_.avail_out != out.size()) break;  // the failure comes with the next read
        return fail("unexpected end of compressed ZIP entry data");
      }
      if (status != Z_OK && status != Z_BUF_ERROR)
        return fail("corrupt deflate stream" +
                    (z_.msg != nullptr ? ": " + std::string(z_.msg) : std::string()));
      if (status == Z_BUF_ERROR && z_.avail_in != 0) return fail("corrupt deflate stream");
    }
    const std::size_t produced = out.size() - z_.avail_out;
    crc_ = ::crc32_z(crc_, out.data(), produced);
    // Nothing produced at this point means the end marker came without output, as for an empty
    // file. Returning a plain zero would signal the end without comparing the checksum.
    if (produced == 0) return finish();
    return produced;
  }

 private:
  Result<std::size_t> finish() {
    if (crc_ != crc_expected_) return fail("invalid checksum");
    return std::size_t{0};
  }

  RangeInput input_;
  std::uint32_t crc_expected_;
  std::vector<std::uint8_t> buffer_;
  z_stream z_{};
  uLong crc_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace

Result<ZipReader> ZipReader::open(int fd, const ValidatedDirectory& directory) {
  // Built before the first check, so that its destructor closes `fd` on each early return below.
  ZipReader reader(fd, directory.offset, {});
  // Tested before the count is used to reserve memory.
  if (directory.count > kMaxEntries) return fail(invalid("too many entries"));
  reader.entries_.reserve(static_cast<std::size_t>(directory.count));
  std::vector<Range> ranges;
  ranges.reserve(static_cast<std::size_t>(directory.count));
  std::uint64_t p = directory.offset;
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    Range range{};
    // `read_entry` moves `p` past the record it read, so the records must be taken in order.
    VARNELL_ASSIGN_OR_RETURN(auto entry, read_entry(fd, p, directory.offset, range));
    reader.entries_.push_back(std::move(entry));
    ranges.push_back(range);
  }
  // Once sorted by start, comparing neighbours is enough to show that no two ranges overlap. After
  // 0 to 135, a range starting at 135 passes and one starting at 120 fails.
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].begin < ranges[i - 1].end) return fail(invalid("overlapping entries"));
  return reader;
}

ZipReader::ZipReader(int fd, std::uint64_t directory_offset, std::vector<ZipEntryInfo> entries)
    : fd_(fd), directory_offset_(directory_offset), entries_(std::move(entries)) {}

ZipReader::~ZipReader() {
  if (fd_ >= 0) ::close(fd_);
}

ZipReader::ZipReader(ZipReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      directory_offset_(other.directory_offset_),
      entries_(std::move(other.entries_)) {}

ZipReader& ZipReader::operator=(ZipReader&& other) noexcept {
  // Assigning a reader to itself must not close the descriptor it goes on using.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    directory_offset_ = other.directory_offset_;
    entries_ = std::move(other.entries_);
  }
  return *this;
}

std::optional<std::uint64_t> ZipReader::find(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return i;
  return std::nullopt;
}

Result<std::unique_ptr<ZipEntryStream>> ZipReader::open_entry(std::uint64_t index) const {
  if (index >= entries_.size()) return fail("specified file not found in archive");
  const ZipEntryInfo& entry = entries_[index];
  // Bits 0 and 6 of the flags mark encryption and strong encryption.
  if ((entry.flags & 0x41) != 0) return fail(unsupported("encrypted entries"));
  if (entry.method == 0) {
    // Stored data is its own output, so two different sizes contradict each other.
    if (entry.compressed != entry.size) return fail(invalid("stored entry sizes differ"));
    return std::unique_ptr<ZipEntryStream>(std::make_unique<StoredStream>(fd_, entry));
  }
  if (entry.method != 8)
    return fail(unsupported("compression method " + std::to_string(entry.method)));
  // Held by its concrete type because `start` is not part of the `ZipEntryStream` interface.
  auto stream = std::make_unique<InflateStream>(fd_, entry);
  if (auto started = stream->start(); !started) return fail(std::move(started).error());
  return std::unique_ptr<ZipEntryStream>(std::move(stream));
}

}  // namespace varnell_core::backup::zip
