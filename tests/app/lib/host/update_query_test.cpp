#include "app/lib/host/update_query.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/shell_fixture.h"

namespace varnell_app::lib::host {
namespace {

using namespace std::chrono_literals;
namespace command = core::engine::command;
using core::util::NoReply;

// Answers the one query the engine receives, as a thread of the engine would.
void answer_on_thread(varnell_test::ShellFixture& f, std::optional<command::ReplyText> answer,
                      bool* entered) {
  auto message = f.engine->receive();
  ASSERT_TRUE(message);
  std::visit(
      [&](auto& body) {
        using T = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<T, command::QueryBusy> ||
                      std::is_same_v<T, command::EnterMaintenanceIfIdle>) {
          *entered = std::is_same_v<T, command::EnterMaintenanceIfIdle>;
          if (answer) body.reply.send(*answer);  // else dropped unanswered
        }
      },
      message->body);
}

TEST(QueryEngineUpdateState, TheEngineAnswersMapped) {
  const struct {
    const char* why;
    std::optional<command::ReplyText> answer;  // none: the reply is dropped
    UpdateBlock block;
    const char* error;
  } cases[] = {
      {"no text: idle", command::ReplyText{}, UpdateBlock::Idle, ""},
      {"a session", command::ReplyText{"update.session"}, UpdateBlock::Session, ""},
      {"a recording", command::ReplyText{"update.recording"}, UpdateBlock::Recording, ""},
      {"another text is an error", command::ReplyText{"recording flush: x"}, UpdateBlock::Error,
       "recording flush: x"},
      {"dropped unanswered", std::nullopt, UpdateBlock::Error,
       "channel is empty and sending half is closed"},
  };
  for (const auto& c : cases) {
    for (bool enter : {false, true}) {
      varnell_test::ShellFixture f;
      bool entered = !enter;
      std::thread engine([&] { answer_on_thread(f, c.answer, &entered); });
      const UpdateState state = query_engine_update_state(*f.shell, enter);
      engine.join();
      EXPECT_EQ(state.block, c.block) << c.why;
      EXPECT_EQ(state.error, c.error) << c.why;
      EXPECT_EQ(entered, enter) << c.why << ": the message of its form";
    }
  }
}

TEST(QueryEngineUpdateState, ClosedEngineAnswersAtOnce) {
  varnell_test::ShellFixture f;
  f.engine.reset();
  bool waited = false;
  const UpdateState state = query_engine_update_state(
      *f.shell, true, [&](command::CommandReplyReceiver&, std::chrono::nanoseconds) {
        waited = true;
        return core::Result<command::ReplyText, NoReply>(core::fail(NoReply::TimedOut));
      });
  EXPECT_EQ(state.block, UpdateBlock::Error);
  EXPECT_EQ(state.error, "sending on a closed channel");
  EXPECT_FALSE(waited);
}

// A silent engine on a manual clock: the wait is asked for 12 s and runs them out.
TEST(QueryEngineUpdateState, SilentEngineTimesOutAfterTwelveSeconds) {
  varnell_test::ShellFixture f;
  std::chrono::nanoseconds asked{0};
  const UpdateState state = query_engine_update_state(
      *f.shell, false, [&](command::CommandReplyReceiver&, std::chrono::nanoseconds limit) {
        asked = limit;
        return core::Result<command::ReplyText, NoReply>(core::fail(NoReply::TimedOut));
      });
  EXPECT_EQ(asked, 12s);
  EXPECT_EQ(state.error, "timed out waiting on channel");
  ASSERT_EQ(f.sent().size(), 1U) << "the query stays queued for the silent engine";
}

}  // namespace
}  // namespace varnell_app::lib::host
