#include "codec/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace codec = varnell_core::codec;

namespace {

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245 + 12345;
    b = static_cast<std::uint8_t>((x >> 16) % 7);  // compressible but not trivial
  }
  return out;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
  auto out = codec::gzip_compress(data, 6);
  EXPECT_TRUE(out);
  return out ? *out : std::vector<std::uint8_t>{};
}

TEST(Gzip, RoundTripsAtEveryLevel) {
  const auto data = pattern(100'000);
  for (int level : {0, 1, 6, 9}) {
    auto blob = codec::gzip_compress(data, level);
    ASSERT_TRUE(blob) << level;
    auto back = codec::gzip_inflate(*blob, 1 << 20);
    ASSERT_TRUE(back) << level;
    EXPECT_EQ(back->bytes, data);
    EXPECT_FALSE(back->capped);
  }
}

// Fixed header: no name, mtime 0, OS "unknown", so the bytes never depend on time or platform.
TEST(Gzip, HeaderCarriesNoNameNoTimeAndUnknownOs) {
  const auto blob = compress(pattern(1000));
  ASSERT_GE(blob.size(), 18u);
  EXPECT_EQ(blob[0], 0x1f);
  EXPECT_EQ(blob[1], 0x8b);
  EXPECT_EQ(blob[2], 8);  // deflate
  EXPECT_EQ(blob[3], 0);  // no flags: no name, comment, extra or header CRC
  EXPECT_EQ(std::vector<std::uint8_t>(blob.begin() + 4, blob.begin() + 8),
            std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(blob[9], 255);
  EXPECT_EQ(compress(pattern(1000)), blob);
}

TEST(Gzip, EmptyInputRoundTrips) {
  const auto blob = compress({});
  auto back = codec::gzip_inflate(blob, 10);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->bytes.empty());
  EXPECT_FALSE(back->capped);
}

// The cap cuts the output and says so; a payload of exactly the cap is not "capped".
TEST(Gzip, InflateStopsAtTheCapAndReportsIt) {
  const auto data = pattern(50'000);
  const auto blob = compress(data);
  struct Case {
    std::size_t cap;
    bool capped;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{4096, true}, Case{49'999, true},
                       Case{50'000, false}, Case{50'001, false}}) {
    auto back = codec::gzip_inflate(blob, c.cap);
    ASSERT_TRUE(back) << c.cap;
    EXPECT_EQ(back->capped, c.capped) << c.cap;
    const std::size_t kept = std::min(c.cap, data.size());
    EXPECT_EQ(back->bytes, std::vector<std::uint8_t>(data.begin(), data.begin() + kept)) << c.cap;
  }
}

// What lies past the cap is never read: a corrupt tail does not matter once the cap is hit.
TEST(Gzip, CorruptionPastTheCapIsNeverRead) {
  auto blob = compress(pattern(50'000));
  blob[blob.size() - 5] ^= 0xff;  // inside the CRC trailer
  EXPECT_FALSE(codec::gzip_inflate(blob, 100'000));
  auto cut = codec::gzip_inflate(blob, 1000);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->capped);
}

// A document must fit its cap both stored and inflated; either overflow is the caller's text.
TEST(Gzip, DocumentFitsItsCapStoredAndInflated) {
  const auto data = pattern(50'000);
  const auto blob = compress(data);
  struct Case {
    std::size_t cap;
    bool fits;
  };
  for (const Case c : {Case{blob.size() - 1, false}, Case{49'999, false}, Case{50'000, true}}) {
    auto back = codec::gzip_inflate_document(blob, c.cap, "too large");
    if (c.fits) {
      ASSERT_TRUE(back) << c.cap;
      EXPECT_EQ(*back, data);
    } else {
      ASSERT_FALSE(back) << c.cap;
      EXPECT_EQ(back.error(), "too large");
    }
  }
  auto damaged = blob;
  damaged[damaged.size() - 8] ^= 1;
  auto bad = codec::gzip_inflate_document(damaged, 1 << 20, "too large");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("gzip: ")) << bad.error();
}

// The writing side keeps the same cap: a text one byte over it is refused with the caller's
// text, one that fits comes back whole through the reading side.
TEST(Gzip, DocumentWriterKeepsTheCap) {
  const std::string text(5000, 'x');
  auto over = codec::gzip_compress_document(text, text.size() - 1, "too large", 6);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "too large");
  auto blob = codec::gzip_compress_document(text, text.size(), "too large", 6);
  ASSERT_TRUE(blob);
  auto back = codec::gzip_inflate_document(*blob, text.size(), "too large");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), text);
}

TEST(Gzip, RefusesMalformedStreams) {
  const auto good = compress(pattern(5000));
  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({});                                                          // nothing
  bad.push_back({'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'});                    // no magic
  bad.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 10));  // header only
  bad.push_back(std::vector<std::uint8_t>(good.begin(), good.end() - 4));     // no length
  auto crc = good;
  crc[crc.size() - 8] ^= 1;  // wrong CRC
  bad.push_back(crc);
  auto body = good;
  body[20] ^= 0x55;  // damaged deflate data
  bad.push_back(body);
  for (std::size_t i = 0; i < bad.size(); ++i)
    EXPECT_FALSE(codec::gzip_inflate(bad[i], 1 << 20)) << "case " << i;
}

TEST(Gzip, IgnoresBytesAfterTheFirstMember) {
  const auto data = pattern(3000);
  auto blob = compress(data);
  blob.insert(blob.end(), {1, 2, 3, 4, 5});
  auto back = codec::gzip_inflate(blob, 1 << 20);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytes, data);
}

// Streams from other writers (here zlib's own gz header with a file name) read as well.
TEST(Gzip, ReadsAnyValidHeader) {
  const auto data = pattern(2000);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header header{};
  char name[] = "trace.bin";
  header.name = reinterpret_cast<Bytef*>(name);
  header.time = 1700000000;
  header.os = 3;
  deflateSetHeader(&z, &header);
  std::vector<std::uint8_t> blob(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = blob.data();
  z.avail_out = static_cast<uInt>(blob.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  blob.resize(z.total_out);
  deflateEnd(&z);
  auto back = codec::gzip_inflate(blob, 1 << 20);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytes, data);
}

}  // namespace
