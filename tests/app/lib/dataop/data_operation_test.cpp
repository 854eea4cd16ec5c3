/*
 * Checks how a data operation takes the whole application out of use and gives it back. Beginning
 * one asks the engine into maintenance, has the windows save one after another and then closes the
 * gate to app data writes; the returned object undoes all this when it is destroyed. The failure
 * tests stop that sequence at each stage and check that the shell is idle again. Others cover the
 * gate check for single requests, the dropping of backup previews and the refusal while following.
 * In the tests with a fake engine, it is declared before the operation, so the operation ends
 * first and its LeaveMaintenance lets the engine thread finish.
 */
#include "app/lib/dataop/data_operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/flushing_window.h"
#include "support/paths.h"
#include "support/shell_fixture.h"

namespace varnell_app::lib::dataop {
namespace {

using namespace std::chrono_literals;
namespace command = core::engine::command;

constexpr const char* kOn = R"({"t":"notice","d":{"kind":"maintenance","active":true}})";
constexpr const char* kOff = R"({"t":"notice","d":{"kind":"maintenance","active":false}})";

using varnell_test::FlushingWindow;

// The engine's side: answers the maintenance request as told and counts LeaveMaintenance.
struct FakeEngine {
  enum class Mode { Ok, Error, Drop, Silent };
  explicit FakeEngine(varnell_test::ShellFixture& f, Mode mode)
      : thread([&f, this, mode] {
          // The loop ends on LeaveMaintenance or when 5 s pass without a message, so joining
          // cannot block for good even if the engine is never released.
          while (auto message = f.engine->receive_until(std::chrono::steady_clock::now() + 5s)) {
            if (std::holds_alternative<command::LeaveMaintenance>(message->body)) {
              ++left;
              return;
            }
            auto* enter = std::get_if<command::EnterMaintenanceFlushRecorder>(&message->body);
            if (!enter) continue;
            ++entered;
            if (mode == Mode::Ok) enter->reply.send(command::ReplyText{});
            if (mode == Mode::Error)
              enter->reply.send(command::ReplyText{"recording flush: timed out"});
            // Silent keeps the reply open, so the caller waits out its limit. Drop does nothing
            // with it: the message dies at the end of this pass, and the caller sees a closed
            // channel instead.
            if (mode == Mode::Silent) kept.emplace(std::move(enter->reply));
          }
        }) {}
  // Waits for the thread to finish by itself; there is no stop flag. An operation still alive at
  // this point would delay the join until the receive times out.
  ~FakeEngine() { thread.join(); }
  std::atomic<int> entered{0};
  std::atomic<int> left{0};
  std::optional<command::CommandReply> kept;
  // Declared last, so the counters and the kept reply exist before the thread can touch them.
  std::thread thread;
};

struct OpFixture : varnell_test::ShellFixture {
  std::map<std::string, std::shared_ptr<FlushingWindow>> windows;
  void open(const std::string& label, FlushingWindow::Answer answer = FlushingWindow::Answer::Ok) {
    auto& waiter = label == "main" ? shell->main_flush : shell->pane_flush;
    windows[label] = std::make_shared<FlushingWindow>(waiter, answer);
    state::store_subscriber(*shell->subscribers, label, windows[label]);
  }
  // True once nothing of an operation is left: the three shell flags are clear and the gate is
  // open to writers.
  bool idle() {
    return !shell->data_operation && !shell->app_data_locked && !shell->closing &&
           !core::gate::app_data_exclusive(*shell->app_data_gate);
  }
};

// All limits are equal and short, so a test that runs into one of them still ends quickly.
DataOperationLimits short_limits() { return {200ms, 200ms, 200ms}; }

TEST(DataOperation, ThreeWindowsSaveInByteOrderThenTheGateCloses) {
  OpFixture f;
  // Opened out of order on purpose, to show that the order of saving does not follow the order of
  // subscribing.
  f.open("pane-tools");
  f.open("main");
  f.open("pane-analysis");
  {
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    auto op = begin_data_operation(*f.shell, short_limits());
    ASSERT_TRUE(op) << op.error();
    EXPECT_TRUE(f.shell->data_operation && f.shell->app_data_locked && f.shell->closing);
    EXPECT_EQ(engine.entered, 1);
    // While the operation lives, a request that needs a write permit is refused, and so is a
    // second operation.
    auto refused = enter_request(*f.shell, core::bridge::Gate::Permit);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "app data is being updated");
    EXPECT_FALSE(begin_data_operation(*f.shell, short_limits()).ok());
  }  // the operation ends as it goes; the engine leaves maintenance
  EXPECT_TRUE(f.idle());
  // Each window: maintenance on, its flush, maintenance off; "main" asked first.
  for (const auto& [label, window] : f.windows) {
    const auto texts = window->texts();
    ASSERT_EQ(texts.size(), 3U) << label;
    EXPECT_EQ(texts[0], kOn);
    EXPECT_EQ(texts[2], kOff);
  }
  // Main counts its ids on its own waiter and gets 1. On the panes' shared waiter pane-analysis
  // takes 1 and pane-tools takes 2, which reveals the order in which they were asked.
  EXPECT_EQ(f.windows["main"]->texts()[1], R"({"t":"flush","d":{"requestId":1}})");
  EXPECT_EQ(f.windows["pane-analysis"]->texts()[1], R"({"t":"flush","d":{"requestId":1}})");
  EXPECT_EQ(f.windows["pane-tools"]->texts()[1], R"({"t":"flush","d":{"requestId":2}})")
      << "the panes share one waiter: pane-analysis was asked first";
  EXPECT_TRUE(enter_request(*f.shell, core::bridge::Gate::Permit).ok());
}

TEST(DataOperation, OnlyTheMainWindowIsAskedOnceAndWaitedForAtMostItsLimit) {
  for (const auto answer : {FlushingWindow::Answer::Ok, FlushingWindow::Answer::Never}) {
    OpFixture f;
    f.open("main", answer);
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    const auto start = std::chrono::steady_clock::now();
    {
      auto op = begin_data_operation(*f.shell, short_limits());
      // Only the page that answers lets the operation begin. The inner scope ends it before the
      // time is taken and before idle() is checked.
      EXPECT_EQ(op.ok(), answer == FlushingWindow::Answer::Ok);
      if (!op) {
        EXPECT_EQ(op.error(), "could not save window main");
      }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(f.windows["main"]->flushes(), 1U);
    if (answer == FlushingWindow::Answer::Never) {
      EXPECT_GE(took, 200ms) << "the window's whole limit";
      EXPECT_LT(took, 2s);
    }
    EXPECT_TRUE(f.idle());
  }
}

// The refusal must not clear the flag, since it belongs to the operation already running; the
// windows hear nothing of the attempt.
TEST(DataOperation, SecondOperationFailsAtOnceWithoutNotice) {
  OpFixture f;
  f.open("main");
  f.shell->data_operation = true;
  auto second = begin_data_operation(*f.shell, short_limits());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "a data operation is already running");
  EXPECT_TRUE(f.windows["main"]->texts().empty());
  EXPECT_TRUE(f.shell->data_operation) << "the running operation is undisturbed";
}

// A close under way holds the closing flag, which an operation would also set. The refused begin
// leaves that flag alone and takes no flag of its own.
TEST(DataOperation, ClosingMainWindowWins) {
  OpFixture f;
  f.shell->closing = true;
  auto op = begin_data_operation(*f.shell, short_limits());
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error(), "a window is closing");
  EXPECT_FALSE(f.shell->data_operation);
  EXPECT_TRUE(f.shell->closing) << "the close sequence keeps the shell";
}

// Saving stops at the first window that fails. Pane-tools comes after pane-analysis, so it is
// never asked to flush, yet it still gets the notice that maintenance is off.
TEST(DataOperation, WindowThatDoesNotSaveStopsItAndLaterWindowsAreNotAsked) {
  const struct {
    const char* why;
    FlushingWindow::Answer answer;
  } cases[] = {{"ok false", FlushingWindow::Answer::Fail},
               {"no answer in time", FlushingWindow::Answer::Never}};
  for (const auto& c : cases) {
    OpFixture f;
    f.open("main");
    f.open("pane-analysis", c.answer);
    f.open("pane-tools");
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    auto op = begin_data_operation(*f.shell, short_limits());
    ASSERT_FALSE(op) << c.why;
    EXPECT_EQ(op.error(), "could not save window pane-analysis") << c.why;
    EXPECT_EQ(f.windows["pane-tools"]->flushes(), 0U) << c.why;
    EXPECT_EQ(f.windows["pane-tools"]->texts().back(), kOff) << c.why;
    // Joined early so that the count is final when it is read. The destructor joins again, which
    // needs a joinable thread, hence the empty one put in its place.
    engine.thread.join();
    engine.thread = std::thread([] {});
    EXPECT_EQ(engine.left, 1) << c.why << ": the engine leaves maintenance";
    EXPECT_TRUE(f.idle()) << c.why;
  }
}

// The engine is asked before any window, so a failure here leaves main without a flush. A timeout
// and a dropped reply are reported with the prefix "engine maintenance:", while the engine's own
// error text is passed on unchanged.
TEST(DataOperation, EngineFailures) {
  const struct {
    const char* why;
    FakeEngine::Mode mode;
    const char* error;
  } cases[] = {
      {"silent", FakeEngine::Mode::Silent, "engine maintenance: timed out waiting on channel"},
      {"drops the reply", FakeEngine::Mode::Drop,
       "engine maintenance: channel is empty and sending half is closed"},
      {"its own failure", FakeEngine::Mode::Error, "recording flush: timed out"},
  };
  for (const auto& c : cases) {
    OpFixture f;
    f.open("main");
    FakeEngine engine(f, c.mode);
    auto op = begin_data_operation(*f.shell, short_limits());
    ASSERT_FALSE(op) << c.why;
    EXPECT_EQ(op.error(), c.error) << c.why;
    EXPECT_EQ(f.windows["main"]->flushes(), 0U) << c.why;
    EXPECT_TRUE(f.idle()) << c.why;
  }
}

TEST(DataOperation, EngineEnded) {
  OpFixture f;
  // Destroys the receiving end, so the very first send fails and there is no reply to wait for.
  f.engine.reset();
  auto op = begin_data_operation(*f.shell, short_limits());
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error(), "sending on a closed channel");
  EXPECT_TRUE(f.idle());
}

TEST(DataOperation, GateRefusals) {
  {
    OpFixture f;
    f.shell->remote->following = true;
    // Following is refused before the engine is asked, so this fake gets no LeaveMaintenance and
    // its thread ends when its 5 s receive runs out.
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    auto op = begin_data_operation(*f.shell, short_limits());
    ASSERT_FALSE(op);
    EXPECT_EQ(op.error(), "backup unavailable while following a driver");
    EXPECT_TRUE(f.idle()) << "the gate is open again";
  }
  {
    OpFixture f;
    // The permit is held to the end of the scope, so the gate cannot become exclusive and the wait
    // for writers runs out. Afterwards the gate must be open again.
    auto writer = core::gate::enter_app_data_write(f.shell->app_data_gate);
    ASSERT_TRUE(writer);
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    auto op = begin_data_operation(*f.shell, short_limits());
    ASSERT_FALSE(op);
    EXPECT_EQ(op.error(), "timed out waiting for app data writes");
    EXPECT_TRUE(f.idle());
  }
}

TEST(DataOperation, RestoreNoticeBeforeMaintenanceOffAndLateAnswersCountForNothing) {
  OpFixture f;
  f.open("main");
  std::uint64_t id = 0;
  {
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    auto op = begin_data_operation(*f.shell, short_limits());
    ASSERT_TRUE(op) << op.error();
    core::model::RestoreReport report;
    report.sessionsAdded = 2;
    op->set_restore_report(report);
    // The first flush on a fresh waiter has id 1; it is noted for the late answer below.
    id = 1;
  }
  const auto texts = f.windows["main"]->texts();
  // The notice that maintenance is on, the flush, the restore report and the notice that
  // maintenance is off, in that order.
  ASSERT_EQ(texts.size(), 4U);
  EXPECT_TRUE(texts[2].starts_with(R"({"t":"notice","d":{"kind":"dataRestored","report":{)"))
      << texts[2];
  EXPECT_EQ(texts[3], kOff);
  f.shell->main_flush.answer_flush(id, true);  // a late `flushed`
  // The wait for this id is over, so an answer that comes now must not be stored for a later wait;
  // with 0 ms the call only looks.
  EXPECT_FALSE(f.shell->main_flush.wait_flush_ack(id, 0ms));
}

TEST(EnterRequest, DataOperationRowsOnlyLookAtTheGate) {
  OpFixture f;
  auto backup = enter_request(*f.shell, core::bridge::Gate::Exclusive);
  ASSERT_TRUE(backup);
  // Success with an empty optional: the request may go on, but it holds no permit that would keep
  // an operation from closing the gate.
  EXPECT_FALSE(backup->has_value()) << "no write permit";
  auto other = enter_request(*f.shell, core::bridge::Gate::Permit);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->has_value());
  // Just the one permit, held by the second request; the exclusive one did not count as a writer.
  EXPECT_EQ(core::gate::app_data_writers(*f.shell->app_data_gate), 1U);
}

// Previews are dropped only when both conditions hold: the row is an exclusive one and the shell
// is following. Each of the other cases changes one of the two and keeps the preview.
TEST(DiscardPreviews, WhileFollowingADataOperationsRowDropsEveryPreview) {
  varnell_test::TempDir dir;
  const struct {
    const char* why;
    core::bridge::Gate gate;
    bool following;
    bool dropped;
  } cases[] = {{"following, a data operation's row", core::bridge::Gate::Exclusive, true, true},
               {"not following", core::bridge::Gate::Exclusive, false, false},
               {"a row with a write permit", core::bridge::Gate::Permit, true, false}};
  for (const auto& c : cases) {
    varnell_test::ShellFixture f("/tmp/varnell-shell-test", nullptr, nullptr,
                                 varnell_test::preview_parts());
    const auto staged = dir.path() / "backup-staged";
    std::filesystem::create_directory(staged);
    varnell_test::write_file(staged / "archive.gt7backup", "zip");
    namespace previews = varnell_app::native::backup::previews;
    ASSERT_TRUE(
        previews::add_backup_preview(f.shell->backup_previews, previews::StagingFolder(staged)));
    discard_previews_when_following(*f.shell, c.gate, c.following);
    EXPECT_EQ(f.shell->backup_previews->size() == 0, c.dropped) << c.why;
    // A preview owns its staging folder, so dropping the preview also deletes the folder on disk.
    EXPECT_EQ(std::filesystem::exists(staged), !c.dropped) << c.why;
    // Removes what the keeping cases left behind, so the next pass can create the same folder
    // again.
    previews::clear_backup_previews(f.shell->backup_previews);
    EXPECT_FALSE(std::filesystem::exists(staged)) << c.why;
  }
}

// Regression: a begin while following put the engine in maintenance, had every window save
// and then held every write of the app up to the writers' wait before it refused.
TEST(DataOperation, WhileFollowingRefusedAtOnceWithoutMaintenanceOrSaves) {
  OpFixture f;
  f.open("main");
  f.open("pane-tools");
  f.shell->remote->following = true;
  auto op = begin_data_operation(*f.shell, short_limits());
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error(), "backup unavailable while following a driver");
  for (const auto& [label, window] : f.windows)
    EXPECT_TRUE(window->texts().empty()) << label << ": no maintenance notice, no flush";
  // No fake engine runs in this test, so it can read the command queue itself and see that it
  // stays empty.
  EXPECT_FALSE(f.engine->receive_until(std::chrono::steady_clock::now() + 20ms))
      << "the engine was not asked into maintenance";
  EXPECT_TRUE(f.idle());
  EXPECT_TRUE(enter_request(*f.shell, core::bridge::Gate::Permit).ok()) << "writes go on";
}

// The shell's guard is the link's over the shell's gate: while following it refuses before
// the gate closes.
TEST(DataOperationGuard, FollowingRefusesWithTheGateOpen) {
  OpFixture f;
  f.shell->remote->following = true;
  const auto begun = data_operation_guard(*f.shell, true);
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error(), "backup unavailable while following a driver");
  EXPECT_FALSE(core::gate::app_data_exclusive(*f.shell->app_data_gate));
  // The permit is a temporary and is released at once, before the guard on the next line begins.
  EXPECT_TRUE(core::gate::enter_app_data_write(f.shell->app_data_gate));
  // Here the shell still has following set, but the guard goes by the value it is given, so false
  // lets it begin.
  EXPECT_TRUE(data_operation_guard(*f.shell, false));
}

}  // namespace
}  // namespace varnell_app::lib::dataop
