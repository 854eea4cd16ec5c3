/*
 * Turns a lap trace into a compressed blob and back. Encoding picks the channels that fit the
 * format, writes header, times and channel records through PayloadWriter, then compresses the
 * result. Decoding inflates the blob twice: first only the header, so the limits can refuse it
 * cheaply, then the payload up to a bound worked out from that header. PayloadReader walks the
 * second result in the order the writer used, so a change to either side's sequence must be
 * matched in the other.
 */
#include "analysis/trace_blob.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "analysis/trace_channels.h"
#include "codec/gzip.h"
#include "codec/utf8.h"

namespace varnell_core::analysis {

namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kConstant = 1;
constexpr std::uint8_t kFull = 2;
constexpr int kLevel = 6;
// One version byte, four for the point count and two for the channel count: 1 + 4 + 2.
constexpr std::size_t kHeaderSize = 7;
constexpr std::size_t kMaxIdBytes = 255;
constexpr std::uint32_t kQuietNanBits = 0x7FC00000;

class PayloadWriter {
 public:
  explicit PayloadWriter(std::size_t reserve) { out_.reserve(reserve); }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
      out_.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void f32s(const std::vector<float>& values) {
    // On a little-endian machine the floats in memory already have the payload's byte order and
    // are copied in one go; elsewhere each is written byte by byte.
    if constexpr (std::endian::native == std::endian::little) {
      const auto* raw = reinterpret_cast<const std::uint8_t*>(values.data());
      out_.insert(out_.end(), raw, raw + values.size() * sizeof(float));
    } else {
      for (float v : values) f32(v);
    }
  }
  void bytes(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
  const std::vector<std::uint8_t>& data() const { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

// Bounds-checked little-endian reads; each returns false instead of reading past the end.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::uint8_t> data) : data_(data) {}
  // The reads below do no check of their own, so a caller asks here first. That keeps pos_ at or
  // below the size, and the subtraction cannot wrap.
  bool has(std::size_t count) const { return data_.size() - pos_ >= count; }
  std::size_t pos() const { return pos_; }
  std::uint8_t u8() { return data_[pos_++]; }
  std::uint16_t u16() {
    const auto v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  float f32() { return std::bit_cast<float>(u32()); }
  // `out.size()` floats; the caller has checked that they are there.
  void f32s(std::vector<float>& out) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (out.empty()) return;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data(), data_.data() + pos_, out.size() * sizeof(float));
      pos_ += out.size() * sizeof(float);
    } else {
      for (float& v : out) v = f32();
    }
  }
  // The view points into the payload and lasts only as long as those bytes; decode_lap_trace
  // copies it into a string.
  std::string_view text(std::size_t count) {
    std::string_view v(reinterpret_cast<const char*>(data_.data() + pos_), count);
    pos_ += count;
    return v;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Compares bit patterns, not values, so decoding restores the exact bits: a run of identical NaNs
// is constant, while 0.0 mixed with -0.0 is not.
bool is_constant(const std::vector<float>& values) {
  if (values.empty()) return true;
  const std::uint32_t first = std::bit_cast<std::uint32_t>(values.front());
  for (float v : values)
    if (std::bit_cast<std::uint32_t>(v) != first) return false;
  return true;
}

struct Header {
  std::uint32_t points = 0;
  std::uint16_t channels = 0;
};

// The payload header, inflating nothing past it; none when it cannot be read.
std::optional<Header> read_header(std::span<const std::uint8_t> blob) {
  auto head = codec::gzip_inflate(blob, kHeaderSize);
  // A stream that ends early can inflate to fewer than seven bytes without an error, hence the
  // size check before the unchecked reads.
  if (!head || head->bytes.size() < kHeaderSize) return std::nullopt;
  PayloadReader in(head->bytes);
  if (in.u8() != kVersion) return std::nullopt;
  const std::uint32_t n = in.u32();
  return Header{n, in.u16()};
}

bool within_limits(const Header& h) {
  // The product counts the time as one more column. At 72,000 points 73 channels just fit (72,000
  // × 74 = 5,328,000); with 80 channels the most is 65,777 points.
  return h.points <= kTraceBlobMaxPoints && h.channels <= kTraceBlobMaxChannels &&
         std::size_t{h.points} * (1 + std::size_t{h.channels}) <= kTraceBlobMaxDecodedFloats;
}

// The longest payload a header allows: every channel with the longest id and the larger of
// its two forms (a constant still takes four bytes when there are no points).
std::size_t largest_payload(const Header& h) {
  const std::size_t values = 4 * std::size_t{h.points};
  // The 2 is the id length byte and the kind byte. For 72,000 points a record is at most 2 + 255 +
  // 288,000 = 288,257 bytes; with 73 channels the total is 21,330,768, so decode_lap_trace uses
  // the smaller kTraceBlobMaxPayload.
  const std::size_t longest_record = 2 + kMaxIdBytes + std::max<std::size_t>(values, 4);
  return kHeaderSize + values + std::size_t{h.channels} * longest_record;
}

// 72 + 2 = 74. Adding a trace channel stops the build until the decoded bound is raised too.
static_assert(TRACE_CHANNELS.size() + 2 == kTraceBlobMaxDecodedFloats / kTraceBlobMaxPoints,
              "the decoded bound holds the time, the distance and every trace channel");

}  // namespace

bool is_oversized_lap_trace(std::span<const std::uint8_t> blob) {
  const auto header = read_header(blob);
  return header && !within_limits(*header);
}

std::optional<LapTraceShape> lap_trace_shape(std::span<const std::uint8_t> blob) {
  const auto header = read_header(blob);
  if (!header || !within_limits(*header)) return std::nullopt;
  return LapTraceShape{header->points, header->channels};
}

std::vector<std::uint8_t> encode_lap_trace(const LapTrace& trace) {
  const std::size_t n = trace.time.size();
  // Chosen before anything is written, because the header holds their count. The pointers refer
  // into `trace`.
  std::vector<const TraceChannel*> selected;
  for (const TraceChannel& channel : trace.channels)
    if (channel.values.size() == n && channel.id.size() <= kMaxIdBytes &&
        selected.size() < UINT16_MAX)
      selected.push_back(&channel);

  // Room for every channel in full form. It is only a reservation: with no points each record
  // still takes four value bytes more, and the buffer grows.
  std::size_t size = kHeaderSize + 4 * n;
  for (const TraceChannel* channel : selected) size += 2 + channel->id.size() + 4 * n;
  PayloadWriter out(size);
  out.u8(kVersion);
  out.u32(static_cast<std::uint32_t>(n));
  out.u16(static_cast<std::uint16_t>(selected.size()));
  out.f32s(trace.time);
  for (const TraceChannel* channel : selected) {
    out.u8(static_cast<std::uint8_t>(channel->id.size()));
    out.bytes(channel->id);
    if (is_constant(channel->values)) {
      out.u8(kConstant);
      // With no points there is no front() to read, yet the constant form must still carry four
      // bytes because the decoder expects them.
      if (n == 0)
        out.u32(kQuietNanBits);
      else
        out.f32(channel->values.front());
    } else {
      out.u8(kFull);
      out.f32s(channel->values);
    }
  }
  auto blob = codec::gzip_compress(out.data(), kLevel);
  if (!blob) return {};
  return std::move(blob).value();
}

std::optional<LapTrace> decode_lap_trace(std::span<const std::uint8_t> blob) {
  const auto header = read_header(blob);
  if (!header || !within_limits(*header)) return std::nullopt;
  // A payload past the cap is cut there; the checks below then decide on what fits.
  auto inflated =
      codec::gzip_inflate(blob, std::min(kTraceBlobMaxPayload, largest_payload(*header)));
  if (!inflated) return std::nullopt;
  PayloadReader in(inflated->bytes);
  // Reads the header again from the full payload, which also moves the reader on to the times.
  if (!in.has(1) || in.u8() != kVersion) return std::nullopt;
  if (!in.has(kHeaderSize - 1)) return std::nullopt;
  const std::uint32_t n = in.u32();
  const std::uint16_t c = in.u16();
  if (n > kTraceBlobMaxPoints || c > kTraceBlobMaxChannels) return std::nullopt;
  // Checked before the resize, so memory for the times is taken only when their bytes are really
  // there.
  if (!in.has(4 * std::size_t{n})) return std::nullopt;

  LapTrace trace;
  trace.time.resize(n);
  in.f32s(trace.time);
  trace.channels.reserve(c);
  for (std::uint16_t k = 0; k < c; ++k) {
    if (!in.has(1)) return std::nullopt;
    const std::uint8_t length = in.u8();
    if (!in.has(length)) return std::nullopt;
    const std::string_view id = in.text(length);
    if (!codec::is_valid_utf8(id)) return std::nullopt;
    if (!in.has(1)) return std::nullopt;
    const std::uint8_t kind = in.u8();
    TraceChannel channel{std::string(id), {}};
    if (kind == kConstant) {
      if (!in.has(4)) return std::nullopt;
      // Four stored bytes become n values, 288,000 bytes at 72,000 points, which is why
      // within_limits counts decoded floats. With n of 0 the value is read and dropped.
      channel.values.assign(n, in.f32());
    } else if (kind == kFull) {
      if (!in.has(4 * std::size_t{n})) return std::nullopt;
      channel.values.resize(n);
      in.f32s(channel.values);
    } else {
      // The length of an unknown kind's value is not known, so the next record could not be found.
      return std::nullopt;
    }
    trace.channels.push_back(std::move(channel));
  }
  return trace;  // bytes after the last record are ignored
}

}  // namespace varnell_core::analysis
