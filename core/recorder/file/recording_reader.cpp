#include "recorder/file/recording_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "json/json.h"
#include "recorder/file/recording_format.h"
#include "recorder/file/recording_meta.h"
#include "recorder/frame/recorded_frame.h"

namespace varnell_core::recorder::file {

namespace {

constexpr const char* kEndOfFile = "unexpected end of file";
constexpr const char* kTooLarge = "recording exceeds replay size limit";

// The decompressed sample stream of one gzip member, read from where the source stands and
// inflated a block at a time (a sample is 7 bytes and a payload: inflating each on its own
// would cost a call per field). Owned by the reading call; not movable (zlib keeps a
// pointer to its stream).
class SampleStream {
 public:
  explicit SampleStream(ByteSource& source) : source_(source) {
    ended_ = inflateInit2(&z_, kGzipWindowBits) != Z_OK;
  }
  SampleStream(const SampleStream&) = delete;
  SampleStream& operator=(const SampleStream&) = delete;
  ~SampleStream() { inflateEnd(&z_); }

  // Fills `out`; false when the member ends first, is damaged, or the source fails. The bytes
  // before damage or a checksum error still come out.
  bool read(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
      if (begin_ == end_ && !inflate_more()) return false;
      const std::size_t n = std::min(out.size() - filled, end_ - begin_);
      std::memcpy(out.data() + filled, output_.data() + begin_, n);
      begin_ += n;
      filled += n;
    }
    return true;
  }

 private:
  // Refills the output block; false when nothing more will come.
  bool inflate_more() {
    begin_ = end_ = 0;
    z_.next_out = output_.data();
    z_.avail_out = static_cast<uInt>(output_.size());
    while (z_.avail_out == output_.size()) {
      if (ended_) return false;
      if (z_.avail_in == 0) {
        auto n = source_.read(input_);
        if (!n || *n == 0) {
          ended_ = true;
          break;
        }
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(*n);
      }
      const int code = inflate(&z_, Z_NO_FLUSH);
      // Z_BUF_ERROR with input left means no progress is possible.
      if (code != Z_OK && !(code == Z_BUF_ERROR && z_.avail_in == 0)) ended_ = true;
    }
    end_ = output_.size() - z_.avail_out;
    return end_ > 0;
  }

  ByteSource& source_;
  z_stream z_{};
  std::vector<std::uint8_t> input_ = std::vector<std::uint8_t>(32 * 1024);
  std::vector<std::uint8_t> output_ = std::vector<std::uint8_t>(64 * 1024);
  std::size_t begin_ = 0;  // unread output is output_[begin_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;
};

std::uint32_t u32_le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The header and the metadata; the source then stands at the sample stream.
Result<RecordingMeta> read_head(ByteSource& source, const ReadLimits& limits) {
  std::array<std::uint8_t, kMagic.size()> magic{};
  auto got = read_exact(source, magic);
  if (!got || *got != Fill::Full || magic != kMagic) return fail("not a GT7 recording");

  std::array<std::uint8_t, 4> length_bytes{};
  VARNELL_ASSIGN_OR_RETURN(const Fill length_fill, read_exact(source, length_bytes));
  if (length_fill != Fill::Full) return fail(kEndOfFile);
  const std::uint32_t length = u32_le(length_bytes.data());
  if (length > limits.meta_bytes) return fail("corrupted recording header");

  std::vector<std::uint8_t> bytes(length);
  VARNELL_ASSIGN_OR_RETURN(const Fill meta_fill, read_exact(source, bytes));
  if (meta_fill != Fill::Full) return fail(kEndOfFile);
  auto meta = read_recording_meta(bytes);
  if (!meta) return fail("corrupted recording metadata: " + json::json_error_text(meta.error()));
  const std::uint32_t expected = meta->game == model::GameId::Gt7 ? kPacketVersion : kFrameVersion;
  if (meta->formatVersion != expected) return fail("unsupported recording version or game");
  return std::move(meta).value();
}

}  // namespace

Result<Recording> read_recording(ByteSource& source, const ReadLimits& limits) {
  VARNELL_ASSIGN_OR_RETURN(auto meta, read_head(source, limits));
  Recording recording{std::move(meta), {}};
  const bool frames = recording.meta.formatVersion == kFrameVersion;
  const std::uint32_t payload_limit = frames ? kMaxPayload : limits.packet_payload;

  SampleStream stream(source);
  std::uint64_t total = 0;
  for (std::size_t read = 0; read < limits.samples; ++read) {
    std::array<std::uint8_t, kSampleHeaderBytes> header{};
    if (!stream.read(header)) break;
    const std::uint32_t time_ms = u32_le(header.data());
    const std::uint8_t type = header[4];
    const std::uint16_t length = static_cast<std::uint16_t>(header[5] | header[6] << 8);
    if (length > payload_limit) return fail(kTooLarge);
    total += length;
    if (total > limits.payload_total) return fail(kTooLarge);
    const bool packet = type >= kFirstPacketType && type <= kLastPacketType;
    const bool skipped = !frames && !packet;
    if (!skipped && !recording.samples.empty() && time_ms < recording.samples.back().time_ms)
      return fail("recording timestamps are out of order");
    std::vector<std::uint8_t> payload(length);
    if (!stream.read(payload)) break;  // the cut-off sample is dropped
    if (skipped) continue;
    if (frames) {
      if (type != kFrameType) return fail("invalid recording sample type");
      VARNELL_TRY(frame::decode_recorded_frame(payload));
    }
    const std::uint8_t kind = frames ? 0 : static_cast<std::uint8_t>(type - kFirstPacketType);
    recording.samples.push_back({time_ms, kind, std::move(payload)});
  }
  return recording;
}

Result<Recording> read_recording_file(const std::filesystem::path& path) {
  VARNELL_ASSIGN_OR_RETURN(auto source, FileSource::open(path));
  return read_recording(source);
}

}  // namespace varnell_core::recorder::file
