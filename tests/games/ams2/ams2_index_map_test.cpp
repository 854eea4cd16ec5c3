/*
 * Puts small, large and negative 16-bit keys through the same insert, find, copy, erase and clear
 * steps, so both kinds of storage must give the same answers.
 */
#include "games/ams2/ams2_index_map.h"

#include <gtest/gtest.h>

#include <string>

namespace varnell_core::games::ams2 {
namespace {

TEST(Ams2IndexMap, DirectAndHashedKeysBehaveAlike) {
  Ams2IndexMap<std::string> map;
  EXPECT_TRUE(map.empty());
  for (std::int16_t key : {std::int16_t{0}, std::int16_t{63}, std::int16_t{64}, std::int16_t{-1},
                           std::int16_t{-32768}, std::int16_t{32767}}) {
    EXPECT_EQ(map.find(key), nullptr) << key;
    map[key] = "car " + std::to_string(key);
    ASSERT_NE(map.find(key), nullptr) << key;
    EXPECT_EQ(map.at(key), "car " + std::to_string(key));
  }
  EXPECT_EQ(map.size(), 6u);
  Ams2IndexMap<std::string> copy = map;
  EXPECT_EQ(copy, map);
  // One small key and one negative key go, leaving 4 of 6. The copy must keep its own entries, and
  // at() throws for an erased key where find() gives null.
  map.erase(63);
  map.erase(-1);
  EXPECT_FALSE(map.contains(63));
  EXPECT_FALSE(map.contains(-1));
  EXPECT_TRUE(map.contains(64));
  EXPECT_EQ(map.size(), 4u);
  EXPECT_NE(copy, map);
  EXPECT_THROW(map.at(63), std::out_of_range);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map, Ams2IndexMap<std::string>{});
}

}  // namespace
}  // namespace varnell_core::games::ams2
