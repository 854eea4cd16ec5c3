/*
 * Pins the registry hash, 16 hex digits of 64-bit FNV-1a over a list of channel ids, to known
 * values, then checks that the catalogue's own hash is built the same way and reacts to changes.
 */
#include "remote/wire/registry_hash.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "normalized/channel_ids.h"

namespace wire = varnell_core::remote::wire;

namespace {

TEST(RegistryHash, FnvOneAOfEachIdAndALineFeed) {
  // The empty list hashes no bytes and so gives FNV's starting value.
  const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
      {{}, "cbf29ce484222325"},
      {{"a"}, "089bdc07b544e7b2"},
      {{"a", "b"}, "78ed6781f136a14e"},
      {{"b", "a"}, "e29f019b41a1da9a"},
  };
  for (const auto& [ids, hash] : cases) EXPECT_EQ(wire::registry_hash_of(ids), hash);
}

// The catalogue's hash is that of its ids in order; any changed id or order changes it.
TEST(RegistryHash, CatalogueHashFollowsItsIdsAndOrder) {
  std::vector<std::string_view> ids(varnell_core::normalized::kChannelIds.begin(),
                                    varnell_core::normalized::kChannelIds.end());
  const std::string hash = wire::registry_hash();
  EXPECT_EQ(hash.size(), 16u);
  EXPECT_EQ(hash, wire::registry_hash_of(ids));
  std::swap(ids[0], ids[1]);
  EXPECT_NE(hash, wire::registry_hash_of(ids));
  // Undoes the swap, so that the next inequality can come only from the renamed id.
  std::swap(ids[0], ids[1]);
  ids.back() = "session.renamed";
  EXPECT_NE(hash, wire::registry_hash_of(ids));
}

}  // namespace
