#include "storage/db/database_replaced.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace varnell_core::storage::db {
namespace {

// Every mark counts, from any thread, and the count never goes back.
TEST(DatabaseReplaced, CountsEveryMarkFromAnyThread) {
  const std::uint64_t before = database_replaced_count();
  mark_database_replaced();
  EXPECT_EQ(database_replaced_count(), before + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i) mark_database_replaced();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(database_replaced_count(), before + 4001);
}

}  // namespace
}  // namespace varnell_core::storage::db
