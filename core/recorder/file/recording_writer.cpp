#include "recorder/file/recording_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "recorder/file/crc32.h"
#include "recorder/file/recording_format.h"
#include "recorder/file/recording_meta.h"
#include "util/os_error.h"

namespace varnell_core::recorder::file {

namespace {

constexpr std::size_t kFileBufferBytes = 8 * 1024;
constexpr std::size_t kCompressorBufferBytes = 32 * 1024;
constexpr std::uint64_t kFlushEvery = 600;

// The member's header as zlib writes it for a gz_header of zeros with os 255 at level 1:
// deflate, no flags, no time, XFL 4 (the fastest compression), OS 255 (unknown). Between it
// and the trailer runs a raw deflate stream, and the writer keeps the CRC-32 itself: the same
// member, with a CRC quicker than zlib's tables.
constexpr std::array<std::uint8_t, 10> kGzipHeader = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 4, 0xFF};
constexpr int kRawWindowBits = -15;

// The 8 KiB buffered writer over the file: bytes reach the system when the buffer fills and
// on flush; a write at least as large as the buffer goes to the system directly.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) { buffer_.reserve(kFileBufferBytes); }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() { (void)close(); }

  Status<> write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > kFileBufferBytes) {
      if (auto flushed = flush(); !flushed) return flushed;
    }
    if (bytes.size() >= kFileBufferBytes) return write_system(bytes);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return ok_status();
  }

  Status<> flush() {
    if (buffer_.empty()) return ok_status();
    auto written = write_system(buffer_);
    buffer_.clear();  // what failed is not tried again
    return written;
  }

  Status<> close() {
    if (fd_ < 0) return ok_status();
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(util::os_message(errno));
    return ok_status();
  }

 private:
  Status<> write_system(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return fail(util::os_message(EBADF));
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(util::os_message(errno));
      }
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return ok_status();
  }

  int fd_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

// Heap-held: zlib keeps a pointer to its stream, which must not move.
struct RecordingWriter::State {
  explicit State(int fd) : sink(fd) {}
  FileSink sink;
  z_stream z{};
  std::uint32_t crc = 0;     // of every byte given to the compressor
  std::uint32_t length = 0;  // of those bytes, modulo 2^32 (the trailer's ISIZE)
  bool deflating = false;    // deflateInit2 succeeded and deflateEnd is still due
  bool finished = false;
  std::uint64_t samples = 0;
  std::array<std::uint8_t, kCompressorBufferBytes> out{};

  ~State() {
    if (deflating) deflateEnd(&z);
  }

  // Runs the compressor over `input` with `flush`, handing each full output buffer to the
  // sink; with a flush other than Z_NO_FLUSH, until the compressor has emitted everything.
  Status<> compress(std::span<const std::uint8_t> input, int flush) {
    crc = crc32_update(crc, input);
    length += static_cast<std::uint32_t>(input.size());
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    for (;;) {
      const int code = deflate(&z, flush);
      if (code == Z_STREAM_ERROR) return fail("gzip: compressor error");
      // Whether this call filled the output: asked before the drain gives the room back.
      const bool filled = z.avail_out == 0;
      if (filled || code == Z_STREAM_END) {
        if (auto drained = drain(); !drained) return drained;
      }
      if (code == Z_STREAM_END) return ok_status();
      // The end comes only with Z_STREAM_END; a call that left room without it cannot go on.
      if (flush == Z_FINISH) {
        if (!filled) return fail("gzip: compressor error");
        continue;
      }
      // Done when the input is used and, for a flush, the call did not fill the output.
      if (z.avail_in == 0 && (flush == Z_NO_FLUSH || !filled)) return ok_status();
    }
  }

  // Hands the compressor's output so far to the sink and gives it its whole buffer again.
  Status<> drain() {
    const std::size_t used = out.size() - z.avail_out;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (used == 0) return ok_status();
    return sink.write(std::span<const std::uint8_t>(out.data(), used));
  }

  // The gzip trailer, the last bytes and the close: the first error, the file closed anyway.
  Status<> finish() {
    finished = true;
    Status<> result = ok_status();
    if (deflating) {
      result = compress({}, Z_FINISH);
      deflateEnd(&z);
      deflating = false;
      if (result) {
        const std::array<std::uint8_t, 8> trailer = {
            static_cast<std::uint8_t>(crc),          static_cast<std::uint8_t>(crc >> 8),
            static_cast<std::uint8_t>(crc >> 16),    static_cast<std::uint8_t>(crc >> 24),
            static_cast<std::uint8_t>(length),       static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
        result = sink.write(trailer);
      }
    }
    auto flushed = sink.flush();
    if (result && !flushed) result = std::move(flushed);
    auto closed = sink.close();
    if (result && !closed) result = std::move(closed);
    return result;
  }
};

RecordingWriter::RecordingWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
RecordingWriter::RecordingWriter(RecordingWriter&&) noexcept = default;
RecordingWriter& RecordingWriter::operator=(RecordingWriter&& other) noexcept {
  if (this != &other) {
    if (state_ && !state_->finished) (void)state_->finish();
    state_ = std::move(other.state_);
  }
  return *this;
}

RecordingWriter::~RecordingWriter() {
  if (state_ && !state_->finished) (void)state_->finish();
}

std::uint64_t RecordingWriter::samples_written() const { return state_ ? state_->samples : 0; }

Result<RecordingWriter> write_recording_header(const std::filesystem::path& path,
                                               const RecordingMeta& meta) {
  // A fresh file: an old one (or a link in its place) is removed, not written through.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(util::os_message(errno));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(util::os_message(errno));
  auto state = std::make_unique<RecordingWriter::State>(fd);

  const std::string json = recording_meta_json(meta);
  std::array<std::uint8_t, kMagic.size() + 4> head{};
  std::memcpy(head.data(), kMagic.data(), kMagic.size());
  const auto length = static_cast<std::uint32_t>(json.size());
  for (std::size_t i = 0; i < 4; ++i) head[kMagic.size() + i] = (length >> (8 * i)) & 0xFF;
  VARNELL_TRY(state->sink.write(head));
  if (auto w = state->sink.write({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
      !w)
    return fail(std::move(w).error());

  if (deflateInit2(&state->z, 1, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail("gzip: cannot start the compressor");
  state->deflating = true;
  // The header leads the compressor's output, where zlib's own would stand.
  std::copy(kGzipHeader.begin(), kGzipHeader.end(), state->out.begin());
  state->z.next_out = state->out.data() + kGzipHeader.size();
  state->z.avail_out = static_cast<uInt>(state->out.size() - kGzipHeader.size());
  return RecordingWriter(std::move(state));
}

Status<> write_recording_sample(RecordingWriter& writer, std::uint32_t time_ms, std::uint8_t type,
                                std::span<const std::uint8_t> payload) {
  if (payload.size() > kMaxPayload) return fail("recording sample exceeds size limit");
  auto* s = writer.state_.get();
  if (!s || s->finished) return fail("recording is finished");
  const auto length = static_cast<std::uint16_t>(payload.size());
  const std::array<std::uint8_t, kSampleHeaderBytes> header = {
      static_cast<std::uint8_t>(time_ms),
      static_cast<std::uint8_t>(time_ms >> 8),
      static_cast<std::uint8_t>(time_ms >> 16),
      static_cast<std::uint8_t>(time_ms >> 24),
      type,
      static_cast<std::uint8_t>(length),
      static_cast<std::uint8_t>(length >> 8)};
  if (auto w = s->compress(header, Z_NO_FLUSH); !w) return w;
  if (auto w = s->compress(payload, Z_NO_FLUSH); !w) return w;
  ++s->samples;
  if (s->samples % kFlushEvery != 0) return ok_status();
  if (auto w = s->compress({}, Z_SYNC_FLUSH); !w) return w;
  if (auto w = s->drain(); !w) return w;
  return s->sink.flush();
}

Status<> finish_recording(RecordingWriter&& writer) {
  RecordingWriter consumed = std::move(writer);
  if (!consumed.state_ || consumed.state_->finished) return ok_status();
  return consumed.state_->finish();
}

}  // namespace varnell_core::recorder::file
