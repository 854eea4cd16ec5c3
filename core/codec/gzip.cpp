#include "codec/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace varnell_core::codec {

namespace {

// zlib counts in 32-bit units; feed and drain in slices no larger than that.
constexpr std::size_t kSlice = std::numeric_limits<uInt>::max();
// windowBits 15 plus 16 selects the gzip wrapper in zlib.
constexpr int kGzipWindow = 15 + 16;

std::string zlib_text(const z_stream& z, int code) {
  if (z.msg != nullptr) return z.msg;
  switch (code) {
    case Z_MEM_ERROR: return "out of memory";
    case Z_BUF_ERROR: return "unexpected end of stream";
    case Z_DATA_ERROR: return "corrupt stream";
    default: return "zlib error " + std::to_string(code);
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> gzip_compress(std::span<const std::uint8_t> data, int level) {
  z_stream z{};
  int code =
      deflateInit2(&z, std::clamp(level, 0, 9), Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) return fail("gzip: " + zlib_text(z, code));
  gz_header header{};
  header.os = 255;  // unknown: keeps the bytes independent of the build platform
  deflateSetHeader(&z, &header);

  std::vector<std::uint8_t> out;
  // One bound covers the whole input when it fits zlib's counters; otherwise grow.
  out.resize(data.size() <= kSlice ? deflateBound(&z, static_cast<uLong>(data.size())) + 32
                                   : data.size() / 2);
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  for (;;) {
    const std::size_t in_left = data.size() - in_pos;
    z.next_in = const_cast<Bytef*>(data.data() + in_pos);
    z.avail_in = static_cast<uInt>(std::min(in_left, kSlice));
    if (out_pos == out.size()) out.resize(out.size() * 2 + 64);
    z.next_out = out.data() + out_pos;
    z.avail_out = static_cast<uInt>(std::min(out.size() - out_pos, kSlice));
    const uInt in_before = z.avail_in;
    const uInt out_before = z.avail_out;
    const int flush = in_left <= kSlice ? Z_FINISH : Z_NO_FLUSH;
    code = deflate(&z, flush);
    in_pos += in_before - z.avail_in;
    out_pos += out_before - z.avail_out;
    if (code == Z_STREAM_END) break;
    if (code != Z_OK && code != Z_BUF_ERROR) {
      const std::string text = zlib_text(z, code);
      deflateEnd(&z);
      return fail("gzip: " + text);
    }
  }
  deflateEnd(&z);
  out.resize(out_pos);
  return out;
}

Result<Inflated> gzip_inflate(std::span<const std::uint8_t> stream, std::size_t cap) {
  z_stream z{};
  int code = inflateInit2(&z, kGzipWindow);
  if (code != Z_OK) return fail("gzip: " + zlib_text(z, code));

  Inflated result;
  std::vector<std::uint8_t>& out = result.bytes;
  // Start from a guess based on typical ratios, bounded by the cap; grow by doubling.
  const std::size_t guess =
      stream.size() > cap / 4 ? cap : std::max<std::size_t>(stream.size() * 4, 4096);
  out.resize(std::min(cap, guess));
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  bool ended = false;
  while (!ended) {
    if (out_pos == out.size()) {
      if (out.size() == cap) break;  // full: find out below whether anything is left
      out.resize(std::min(cap, out.size() * 2));
    }
    z.next_in = const_cast<Bytef*>(stream.data() + in_pos);
    z.avail_in = static_cast<uInt>(std::min(stream.size() - in_pos, kSlice));
    z.next_out = out.data() + out_pos;
    z.avail_out = static_cast<uInt>(std::min(out.size() - out_pos, kSlice));
    const uInt in_before = z.avail_in;
    const uInt out_before = z.avail_out;
    code = inflate(&z, Z_NO_FLUSH);
    in_pos += in_before - z.avail_in;
    out_pos += out_before - z.avail_out;
    if (code == Z_STREAM_END) {
      ended = true;
    } else if (code == Z_BUF_ERROR && in_pos == stream.size() && z.avail_out != 0) {
      // No input left and the member did not end.
      inflateEnd(&z);
      return fail("gzip: unexpected end of stream");
    } else if (code != Z_OK && code != Z_BUF_ERROR) {
      const std::string text = zlib_text(z, code);
      inflateEnd(&z);
      return fail("gzip: " + text);
    }
  }
  if (!ended) {
    // The output is full at the cap. One more byte tells whether the payload goes on;
    // reaching the end instead means it was exactly `cap` bytes long (and checks the CRC).
    std::uint8_t probe = 0;
    for (;;) {
      z.next_in = const_cast<Bytef*>(stream.data() + in_pos);
      z.avail_in = static_cast<uInt>(std::min(stream.size() - in_pos, kSlice));
      z.next_out = &probe;
      z.avail_out = 1;
      const uInt in_before = z.avail_in;
      code = inflate(&z, Z_NO_FLUSH);
      in_pos += in_before - z.avail_in;
      if (z.avail_out == 0) {
        result.capped = true;
        break;
      }
      if (code == Z_STREAM_END) break;
      if (code == Z_OK) continue;
      const std::string text =
          code == Z_BUF_ERROR ? std::string("unexpected end of stream") : zlib_text(z, code);
      inflateEnd(&z);
      return fail("gzip: " + text);
    }
  }
  inflateEnd(&z);
  out.resize(out_pos);
  return result;
}

Result<std::vector<std::uint8_t>> gzip_inflate_document(std::span<const std::uint8_t> stream,
                                                        std::size_t cap,
                                                        std::string_view too_large) {
  if (stream.size() > cap) return fail(std::string(too_large));
  VARNELL_ASSIGN_OR_RETURN(auto inflated, gzip_inflate(stream, cap));
  if (inflated.capped) return fail(std::string(too_large));
  return std::move(inflated.bytes);
}

Result<std::vector<std::uint8_t>> gzip_compress_document(std::string_view text, std::size_t cap,
                                                         std::string_view too_large, int level) {
  if (text.size() > cap) return fail(std::string(too_large));
  return gzip_compress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                       level);
}

}  // namespace varnell_core::codec
