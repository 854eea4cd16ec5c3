/*
 * Checks that a reset clears only the pending level, and that max_call adds a fixed id and tier to
 * the given clips and note.
 */
#include "engine/engineer/engineer_state.h"

#include <gtest/gtest.h>

namespace varnell_core::engine::engineer {
namespace {

TEST(MaxReset, KeepsTheQuietFlagAndDropsThePendingLevel) {
  // Both members start out set, so the reset shows which one it touches.
  MaxState max{true, settings::EngineerLevel::Normal};
  max_reset(max);
  EXPECT_TRUE(max.quiet);
  EXPECT_EQ(max.pending_level, std::nullopt);
}

TEST(MaxCall, IsCriticalUnderTheIdMax) {
  const auto call = max_call({{"a", "b"}, std::string("note")});
  EXPECT_EQ(call, (events::EngineerCall{"max", events::CallTier::Critical, {"a", "b"}, "note"}));
}

}  // namespace
}  // namespace varnell_core::engine::engineer
