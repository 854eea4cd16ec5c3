/*
 * Checks dialogs answered from a queue: each choose() takes the next queued answer, or nullopt
 * when none is left, and records its request for asked(), which keeps a limited number of the
 * newest.
 */
#include "app/lib/state/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace varnell_app::lib::state {
namespace {

TEST(ScriptedDialogs, AnswersInOrderThenCancels) {
  ScriptedDialogs dialogs;
  dialogs.queue_answer("/tmp/a.json");
  dialogs.queue_answer(std::nullopt);
  DialogRequest save;
  save.save = true;
  save.default_name = "x.json";
  EXPECT_EQ(dialogs.choose(DialogRequest{}), "/tmp/a.json");
  EXPECT_EQ(dialogs.choose(save), std::nullopt);
  EXPECT_EQ(dialogs.choose(DialogRequest{}), std::nullopt);  // none queued: cancelled
  const auto asked = dialogs.asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked[1].save);
  EXPECT_EQ(asked[1].default_name, "x.json");
}

TEST(ScriptedDialogs, KeepsOnlyTheNewestRequests) {
  ScriptedDialogs dialogs;
  for (std::size_t i = 0; i < ScriptedDialogs::kAskedKept + 10; ++i) {
    DialogRequest request;
    request.ext = std::to_string(i);
    dialogs.choose(request);
  }
  const auto asked = dialogs.asked();
  ASSERT_EQ(asked.size(), ScriptedDialogs::kAskedKept);
  // Requests are numbered from 0 and ten more are made than are kept, so "0" to "9" have dropped
  // out and "10" is the oldest left.
  EXPECT_EQ(asked.front().ext, "10");
  EXPECT_EQ(asked.back().ext, std::to_string(ScriptedDialogs::kAskedKept + 9));
}

}  // namespace
}  // namespace varnell_app::lib::state
