/*
 * Checks raw deflate packing and unpacking on repeatable data, with zlib as an independent reader
 * of the packed stream. Unpacking takes an output limit: reaching it cuts the result short without
 * an error, whereas a truncated or corrupt stream is refused.
 */
#include "codec/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace codec = varnell_core::codec;

namespace {

// Every seventh byte is pseudo-random and the others form runs of 97 equal values, so the data
// packs well but not trivially. The fixed seed gives the same bytes on each run.
std::vector<std::uint8_t> sample_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<std::uint8_t>((i % 7 == 0) ? (x >> 24) : i / 97);
  }
  return v;
}

// Inflates with zlib's own raw mode, independently of the code under test.
std::vector<std::uint8_t> zlib_raw_inflate(const std::vector<std::uint8_t>& in, std::size_t size) {
  // Negative window bits select raw mode, with no zlib header or checksum expected.
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  // The spare byte lets a stream that yields too much show up as a longer result, and gives size 0
  // a real buffer.
  std::vector<std::uint8_t> out(size + 1);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  // This is the number of bytes written: for size 1000 the buffer has 1001, one stays free, and
  // 1000 remain.
  out.resize(size - zs.avail_out + 1);
  inflateEnd(&zs);
  return out;
}

}  // namespace

TEST(Deflate, RoundTripsAndWritesARawStream) {
  for (std::size_t n : {0u, 1u, 1000u, 300000u}) {
    const auto data = sample_bytes(n);
    const auto packed = codec::deflate_raw(data);
    ASSERT_TRUE(packed) << n;
    EXPECT_EQ(zlib_raw_inflate(*packed, n), data) << n;
    const auto back = codec::inflate_raw(*packed, n + 10);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, data) << n;
  }
}

TEST(Deflate, StopsAtTheOutputLimitWithoutFailing) {
  const auto data = sample_bytes(100000);
  const auto packed = *codec::deflate_raw(data);
  const auto head = codec::inflate_raw(packed, 4096);
  ASSERT_TRUE(head);
  EXPECT_EQ(*head, std::vector<std::uint8_t>(data.begin(), data.begin() + 4096));
  // Exactly the stream's size is no truncation.
  EXPECT_EQ(*codec::inflate_raw(packed, data.size()), data);
}

TEST(Deflate, IgnoresBytesAfterTheStream) {
  const auto data = sample_bytes(5000);
  auto packed = *codec::deflate_raw(data);
  packed.insert(packed.end(), {0xde, 0xad, 0xbe, 0xef});
  EXPECT_EQ(*codec::inflate_raw(packed, 1 << 20), data);
}

TEST(Deflate, RefusesTruncatedCorruptAndWrappedStreams) {
  const auto data = sample_bytes(50000);
  const auto packed = *codec::deflate_raw(data);
  const std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
  EXPECT_FALSE(codec::inflate_raw(cut, 1 << 20));
  EXPECT_FALSE(codec::inflate_raw({}, 1 << 20));
  // BTYPE 11 is reserved.
  EXPECT_FALSE(codec::inflate_raw(std::vector<std::uint8_t>{0x07, 0x00}, 1 << 20));

  // The same data with a zlib header is not a raw stream.
  std::vector<std::uint8_t> wrapped(compressBound(static_cast<uLong>(data.size())));
  // compress2 reads the buffer's capacity from `size` and writes the packed length back, which the
  // resize below needs.
  uLongf size = static_cast<uLongf>(wrapped.size());
  ASSERT_EQ(compress2(wrapped.data(), &size, data.data(), static_cast<uLong>(data.size()), 6),
            Z_OK);
  wrapped.resize(size);
  const auto read = codec::inflate_raw(wrapped, 1 << 20);
  // Raw decoding may fail or yield other bytes, depending on how the header reads as deflate data;
  // it must not yield the original.
  EXPECT_TRUE(!read || *read != data);
}
