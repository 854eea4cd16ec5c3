/*
 * Requests the track pack information of two games against a fresh data directory: "gt7" answers
 * with a built-in pack that counts no layouts, while "f1" answers null, which is still a success
 * with nothing on stderr.
 */
#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

TEST(DevtoolsRequestTrackPackInfo, Gt7AnswersTheEmptyBuiltInPackAndF1Null) {
  varnell_test::TempDir dir;
  const auto gt7 = run_devtools(
      {"request", "track_pack_info", R"({"game":"gt7"})", "--data-dir", dir.path().string()});
  ASSERT_EQ(gt7.exit_code, 0) << gt7.err;
  EXPECT_EQ(gt7.out, "{\"built\":\"2026-12-15\",\"game\":\"gt7\",\"layouts\":0,\"surveyed\":0}\n");

  const auto f1 = run_devtools(
      {"request", "track_pack_info", R"({"game":"f1"})", "--data-dir", dir.path().string()});
  ASSERT_EQ(f1.exit_code, 0) << f1.err;
  EXPECT_EQ(f1.out, "null\n");
  EXPECT_EQ(f1.err, "");
}

}  // namespace
