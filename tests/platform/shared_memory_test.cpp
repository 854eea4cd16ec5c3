// The shared-memory view's checked copies and the in-memory view's hook.
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/shm_writer.h"

namespace varnell_core::platform {
namespace {

// With this offset and a length of 2 the sum wraps round to 1, which would pass a plain check of
// offset + length against the size.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(SharedMemoryView, CopiesOnlyRangesInsideTheView) {
  InMemoryView view({1, 2, 3, 4, 5, 6, 7, 8});
  struct Case {
    std::uint64_t offset, length;
    bool ok;
    const char* why;
  };
  const Case cases[] = {
      {0, 8, true, "the whole view"},
      {8, 0, true, "an empty copy at the end"},
      {6, 2, true, "the last two bytes"},
      {6, 3, false, "one byte past the end"},
      {9, 0, false, "an offset past the end"},
      {kMax, 2, false, "offset + length overflows"},
      {1, kMax, false, "a length beyond the size is refused before allocating"},
  };
  for (const Case& c : cases) {
    const auto copy = view.copy(c.offset, c.length);
    EXPECT_EQ(copy.has_value(), c.ok) << c.why;
    // An empty copy has no first byte to look at. The view holds 1 to 8, so the byte at an offset
    // is the offset plus 1.
    if (copy && c.length > 0) {
      EXPECT_EQ((*copy)[0], c.offset + 1) << c.why;
    }
  }
  std::array<std::uint8_t, 4> out{9, 9, 9, 9};
  // 5 + 4 = 9 is past the 8 bytes, while 4 + 4 = 8 below just fits. The nines occur nowhere in the
  // view, so a partial write would show.
  EXPECT_FALSE(view.copy_to(5, out));
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{9, 9, 9, 9})) << "a refused copy writes nothing";
  EXPECT_TRUE(view.copy_to(4, out));
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{5, 6, 7, 8}));
}

TEST(InMemoryView, HookRewritesBytesAfterACopy) {
  InMemoryView view(std::vector<std::uint8_t>(16, 0));
  std::vector<ViewCopy> seen;
  // The hook runs after the bytes are copied out, so a change it makes shows from the next copy
  // on. Copy 2 is the empty one, hence 0 from the first copy and 42 from the third.
  view.set_copy_hook([&](const ViewCopy& c, std::span<std::uint8_t> bytes) {
    seen.push_back(c);
    if (c.number == 2) bytes[0] = 42;  // the game writes after the second copy
  });
  EXPECT_EQ((*view.copy(0, 1))[0], 0);
  EXPECT_EQ((*view.copy(0, 0)).size(), 0u) << "an empty copy counts too";
  EXPECT_EQ((*view.copy(0, 1))[0], 42);
  EXPECT_FALSE(view.copy(0, 17)) << "a refused copy is no copy";
  // Four copies were asked for, but the refused one neither reached the hook nor raised the count.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(view.copies(), 3u);
  EXPECT_EQ(seen[1].length, 0u);
  EXPECT_EQ(view.size(), 16u) << "the hook cannot change the size";
}

}  // namespace
}  // namespace varnell_core::platform

namespace varnell_core::platform {
namespace {

TEST(MapSharedMemory, ReadsTheObjectByItsNameByteForByte) {
  varnell_test::ShmWriter writer;
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  ASSERT_TRUE(writer.write("Local\\acpmf_physics", bytes));
  auto view = map_shared_memory("Local\\acpmf_physics", writer.prefix());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->size(), 5u);
  EXPECT_EQ(view->copy(1, 3), (std::vector<std::uint8_t>{2, 3, 4}));
  // 3 + 3 = 6 is past the 5 bytes of the object.
  EXPECT_FALSE(view->copy(3, 3));
  EXPECT_TRUE(view->intact());
  // The game rewrites the memory; the mapping shows it.
  ASSERT_TRUE(writer.write("Local\\acpmf_physics", std::vector<std::uint8_t>{9, 9, 9, 9, 9}));
  EXPECT_EQ(view->copy(0, 1), (std::vector<std::uint8_t>{9}));
}

TEST(MapSharedMemory, MissingEmptyOrSlashedNamesGiveNone) {
  varnell_test::ShmWriter writer;
  ASSERT_TRUE(writer.write("empty", {}));
  EXPECT_FALSE(map_shared_memory("empty", writer.prefix()));
  EXPECT_FALSE(map_shared_memory("missing", writer.prefix()));
  // This object does exist, so the refusal below is due to the slash in the name.
  ASSERT_TRUE(writer.write("a", std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(map_shared_memory("x/a", writer.prefix()));
}

TEST(MapSharedMemory, ATruncatedObjectIsNoLongerIntact) {
  varnell_test::ShmWriter writer;
  // Two pages of 4096 bytes, so the cut to 100 leaves the second wholly past the end. Reading such
  // a page through a mapping raises SIGBUS, so the test asks only intact.
  ASSERT_TRUE(writer.write("block", std::vector<std::uint8_t>(8192, 7)));
  auto view = map_shared_memory("block", writer.prefix());
  ASSERT_TRUE(view);
  ASSERT_TRUE(writer.resize("block", 100));
  EXPECT_FALSE(view->intact());
}

}  // namespace
}  // namespace varnell_core::platform
