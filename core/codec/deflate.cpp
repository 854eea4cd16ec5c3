/*
 * Runs whole buffers through zlib's streaming interface, with a z_stream local to each call and no
 * state kept between calls. Both directions share one loop shape: top up avail_in from the bytes
 * not yet handed over, point zlib at the unused tail of a growing vector, and call again until the
 * stream ends. The vector is cut to the bytes really produced before it is returned.
 */
#include "codec/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace varnell_core::codec {

namespace {

// -15: raw stream with a 32 KiB window; memLevel 8 is zlib's default.
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;
// Input is handed to zlib in slices that fit its 32-bit counters.
constexpr std::size_t kMaxSlice = std::numeric_limits<uInt>::max();

}  // namespace

std::optional<std::vector<std::uint8_t>> deflate_raw(std::span<const std::uint8_t> data,
                                                     int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.next_out = out.data();
  std::size_t in_left = data.size();
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (zs.avail_in == 0 && in_left > 0) {
      // Only the count is renewed: zlib has already moved next_in past what it consumed, and the
      // slices lie next to each other in memory.
      zs.avail_in = static_cast<uInt>(std::min(in_left, kMaxSlice));
      in_left -= zs.avail_in;
    }
    // Kept as an offset because the resize may move the buffer, which would leave next_out
    // dangling; the pointer is rebuilt from it.
    const std::size_t used = static_cast<std::size_t>(zs.next_out - out.data());
    if (used == out.size()) out.resize(used * 2 + 64);
    zs.next_out = out.data() + used;
    zs.avail_out = static_cast<uInt>(std::min(out.size() - used, kMaxSlice));
    // in_left counts bytes not yet handed to zlib, so input that fits one slice, or is empty, gets
    // Z_FINISH from the first call.
    rc = deflate(&zs, in_left == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) rc = Z_OK;  // no progress possible until more room is given
  }
  const std::size_t produced = static_cast<std::size_t>(zs.next_out - out.data());
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

std::optional<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> input,
                                                     std::size_t max_output) {
  z_stream zs{};
  if (inflateInit2(&zs, kRawWindowBits) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  // A first guess; grows geometrically, never beyond the limit.
  out.resize(std::min(max_output, std::max<std::size_t>(input.size() * 4, 4096)));
  zs.next_in = const_cast<Bytef*>(input.data());
  std::size_t in_left = input.size();
  std::size_t produced = 0;
  bool ended = false;
  bool failed = false;
  // With max_output 0 the loop never runs and the result is an empty vector, whatever the input.
  while (produced < max_output) {
    if (zs.avail_in == 0 && in_left > 0) {
      zs.avail_in = static_cast<uInt>(std::min(in_left, kMaxSlice));
      in_left -= zs.avail_in;
    }
    // With 100 bytes of input and a limit of 10,000 the sizes are 4096, 8192, then 10,000.
    if (produced == out.size()) out.resize(std::min(max_output, out.size() * 2));
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxSlice));
    const uInt before_in = zs.avail_in;
    const uInt before_out = zs.avail_out;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += before_out - zs.avail_out;
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      failed = true;
      break;
    }
    // Out of input with the stream unfinished: truncated.
    if (zs.avail_in == 0 && in_left == 0 && before_in == zs.avail_in &&
        before_out == zs.avail_out) {
      failed = true;
      break;
    }
  }
  inflateEnd(&zs);
  if (failed || (!ended && produced < max_output)) return std::nullopt;
  out.resize(produced);
  return out;
}

}  // namespace varnell_core::codec
