#include "recorder/file/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace varnell_core::recorder::file {
namespace {

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 draw(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(draw());
  return bytes;
}

std::uint32_t zlib_crc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32_z(crc, data, size));
}

// Oracle: zlib's CRC for every length up to past four folds, at every alignment, from any
// register; the folded bulk and the table tail meet at every split.
TEST(Crc32, EqualsZlibAtEveryLengthAlignmentAndStart) {
  const auto bytes = random_bytes(600, 20261219);
  std::mt19937 draw(5);
  for (std::size_t size = 0; size <= 560; ++size)
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const auto start = static_cast<std::uint32_t>(draw());
      ASSERT_EQ(crc32_update(start, {bytes.data() + offset, size}),
                zlib_crc(start, bytes.data() + offset, size))
          << "size " << size << " offset " << offset;
    }
}

TEST(Crc32, ContinuesOverPiecesOfALongRun) {
  const auto bytes = random_bytes(200'000, 77);
  std::uint32_t crc = 0;
  std::mt19937 draw(9);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = std::min<std::size_t>(draw() % 20'000, bytes.size() - at);
    crc = crc32_update(crc, {bytes.data() + at, size});
    at += size;
  }
  EXPECT_EQ(crc, zlib_crc(0, bytes.data(), bytes.size()));
  // The check value of the polynomial's catalogue entry: "123456789".
  const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc32_update(0, digits), 0xCBF43926u);
  // Nothing, even without a buffer, leaves the register as it is.
  EXPECT_EQ(crc32_update(0x12345678u, {}), 0x12345678u);
  const std::vector<std::uint8_t> zeros(4096, 0);
  EXPECT_EQ(crc32_update(0, zeros), zlib_crc(0, zeros.data(), zeros.size()));
}

}  // namespace
}  // namespace varnell_core::recorder::file
