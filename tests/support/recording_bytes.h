#pragma once

// Recording files built by hand for the reader's tests: any metadata bytes, any sample
// bytes, compressed as one gzip member with zlib directly (the writer only writes valid
// files).

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_text.h"

namespace varnell_test {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

inline void append_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One sample's 7-byte header and a payload of `length` bytes (filled with `fill`).
inline void append_sample(Bytes& out, std::uint32_t time_ms, std::uint8_t type, std::size_t length,
                          std::uint8_t fill = 0x5A) {
  append_u32(out, time_ms);
  out.push_back(type);
  out.push_back(static_cast<std::uint8_t>(length));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.insert(out.end(), length, fill);
}

inline Bytes gzip_member(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // erase, not resize: resize here trips a false stringop-overflow warning at -O1.
  out.erase(out.end() - static_cast<std::ptrdiff_t>(z.avail_out), out.end());
  deflateEnd(&z);
  return out;
}

// Magic, length, metadata and the samples as one gzip member.
inline Bytes recording_bytes(std::string_view meta, const Bytes& samples) {
  Bytes out;
  append(out, std::string_view("GT7REC\x01\x0A", 8));
  append_u32(out, static_cast<std::uint32_t>(meta.size()));
  append(out, meta);
  const Bytes gz = gzip_member(samples);
  out.insert(out.end(), gz.begin(), gz.end());
  return out;
}

inline std::string meta_json(
    std::string_view version_and_game = R"("formatVersion":1,"game":"gt7")") {
  return "{" + std::string(version_and_game) +
         R"(,"appVersion":"0.7.0","startedUnixMs":1767225600000,"sessionId":"s-1",)"
         R"("carCode":3345,"carName":"Car","category":null,"packetMode":"AUTO",)"
         R"("source":"live","trackName":"Spa"})";
}

inline Bytes read_bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Whether the file's sample stream (after the metadata its length field gives) is one
// complete gzip member: inflating it reaches the end of the member, which zlib accepts only
// when the CRC-32 and length of the trailer hold, with nothing after it.
inline bool gzip_member_complete(const std::filesystem::path& path) {
  const Bytes bytes = read_bytes_of(path);
  if (bytes.size() < 12) return false;
  const std::size_t start =
      12 + (bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<std::size_t>(bytes[11]) << 24);
  if (bytes.size() <= start) return false;
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  z.next_in = const_cast<Bytef*>(bytes.data() + start);
  z.avail_in = static_cast<uInt>(bytes.size() - start);
  Bytes out(1 << 16);
  int code = Z_OK;
  while (code == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    code = inflate(&z, Z_NO_FLUSH);
  }
  const bool complete = code == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return complete;
}

}  // namespace varnell_test
