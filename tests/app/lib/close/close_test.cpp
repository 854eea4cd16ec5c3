/*
 * Drives the window close handshake and the application's exit against fake windows, a fake engine
 * and pages that answer flushes as told. A close request is refused at first while a thread of the
 * closer has the page save. A confirmed main window is then closed again by the closer, and that
 * second request is allowed; panes and the overlay are destroyed directly. For the main window the
 * engine is asked into maintenance before the pages are asked to save. The close sequences run on
 * their own threads, so tests join them before they read the results.
 */
#include "app/lib/close/close.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "log/log.h"
#include "support/flushing_window.h"
#include "support/shell_fixture.h"

namespace varnell_app::lib::close {
namespace {

using namespace std::chrono_literals;
using varnell_test::FlushingWindow;
namespace command = core::engine::command;

constexpr const char* kSaveFailed =
    R"({"t":"notice","d":{"kind":"error","key":"error.saveBeforeClose","detail":""}})";

// The toolkit's side: windows by label, close answers and what was destroyed or closed.
class FakeWindows final : public WindowOps {
 public:
  std::function<void(std::string_view)> on_close;  // the close request a close() raises
  void answer_close(std::string_view label, bool allow) override {
    std::lock_guard lock(mutex);
    // Allowing a close removes the window at once, as the toolkit would, so exists() and labels()
    // show the outcome of the handshake.
    answers.emplace_back(std::string(label) + (allow ? " allowed" : " refused"));
    if (allow) open.erase(std::string(label));
  }
  void destroy(std::string_view label) override {
    std::lock_guard lock(mutex);
    open.erase(std::string(label));
    destroyed.emplace_back(label);
  }
  bool close(std::string_view label) override {
    // Failing here raises no close request, so the window stays open and no further answer is
    // recorded.
    if (fail_close) return false;
    // Called without holding the mutex: the request can lead back into answer_close(), which locks
    // it, and a std::mutex must not be locked twice by one thread.
    on_close(label);
    return true;
  }
  bool exists(std::string_view label) override {
    std::lock_guard lock(mutex);
    return open.contains(std::string(label));
  }
  std::vector<std::string> labels() override {
    std::lock_guard lock(mutex);
    return {open.begin(), open.end()};
  }
  void save_window_state() override { ++states_saved; }
  void leave_borderless(std::string_view) override { ++borderless_left; }

  std::mutex mutex;
  std::set<std::string> open;
  std::vector<std::string> answers;
  std::vector<std::string> destroyed;
  std::atomic<int> states_saved{0};
  std::atomic<int> borderless_left{0};
  std::atomic<bool> fail_close{false};
};

// The engine's side of a close: answers EnterMaintenance as told, counts LeaveMaintenance.
struct FakeEngine {
  enum class Mode { Ok, Error, Silent };
  // The thread uses the counters, the mutex and the stop flag as soon as it starts. It is the last
  // member, so all of these are constructed before it; keep it last.
  FakeEngine(varnell_test::ShellFixture& f, Mode mode)
      : mode(mode), f(f), thread([this] { run(); }) {}
  ~FakeEngine() {
    stop = true;
    thread.join();
  }
  void run() {
    while (!stop) {
      // Waits in slices of 5 ms, so that the loop sees stop soon after the destructor sets it.
      auto message = f.engine->receive_until(std::chrono::steady_clock::now() + 5ms);
      if (!message) continue;
      if (std::holds_alternative<command::LeaveMaintenance>(message->body)) {
        {
          // The count is atomic, yet it is raised under the mutex: otherwise a waiter could check
          // it, miss the notification and then sleep until its timeout.
          std::lock_guard lock(left_mutex);
          ++left;
        }
        left_changed.notify_all();
      }
      auto* enter = std::get_if<command::EnterMaintenance>(&message->body);
      if (!enter) continue;
      ++entered;
      if (mode == Mode::Ok) enter->reply.send(command::ReplyText{});
      // A reply with text is a refusal and an empty reply is consent.
      if (mode == Mode::Error) enter->reply.send(command::ReplyText{"busy"});
      // The reply is kept alive because dropping it would close its channel, which the waiting
      // side can tell from silence.
      if (mode == Mode::Silent) kept.push_back(std::move(enter->reply));
    }
  }
  // The close thread sends LeaveMaintenance before it ends, but this thread takes it whenever
  // the machine runs it: waits until it took `n`, or 10 s.
  bool wait_left(int n) {
    std::unique_lock lock(left_mutex);
    return left_changed.wait_for(lock, 10s, [&] { return left >= n; });
  }
  const Mode mode;
  varnell_test::ShellFixture& f;
  std::atomic<int> entered{0};
  std::atomic<int> left{0};
  std::mutex left_mutex;
  std::condition_variable left_changed;
  std::atomic<bool> stop{false};
  std::vector<command::CommandReply> kept;
  std::thread thread;
};

struct CloseFixture : varnell_test::ShellFixture {
  FakeWindows windows;
  // The engine's answer is awaited long: a fake engine thread the machine runs late must not
  // look like a silent engine. A test of the silent engine shortens it.
  Closer closer{shell.get(), windows, nullptr, {10s, 300ms, 150ms}, {}, {}};
  std::map<std::string, std::shared_ptr<FlushingWindow>> pages;
  CloseFixture() {
    // Loops a close() by the closer back in as a new close request, as the toolkit does. The main
    // window's sequence depends on this to get its final "allowed" answer.
    windows.on_close = [this](std::string_view label) { request_close(std::string(label)); };
  }
  ~CloseFixture() {
    // Close threads use the windows, the shell and the pages, so they end first, while all of
    // these still exist.
    closer.threads.join_all();
    // The shell's subscribers keep the pages; their delayed answers end before its waiters go.
    for (auto& [label, page] : pages) page->join_answers();
  }
  void open(const std::string& label, FlushingWindow::Answer answer = FlushingWindow::Answer::Ok,
            std::chrono::milliseconds delay = 0ms) {
    // The main window has a waiter of its own; every other label shares one, so flush ids count on
    // across the panes and the overlay.
    auto& waiter = label == "main" ? shell->main_flush : shell->pane_flush;
    pages[label] = std::make_shared<FlushingWindow>(waiter, answer, delay);
    state::store_subscriber(*shell->subscribers, label, pages[label]);
    std::lock_guard lock(windows.mutex);
    windows.open.insert(label);
  }
  void request_close(std::string label) {
    on_run_event(closer, RunEvent{RunEvent::Kind::CloseRequested, std::move(label)});
  }
};

// With a data operation running, both kinds of window are refused at once: no flush, no notice and
// no command to the engine.
TEST(CloseHandshake, RefusedWithoutAWordDuringADataOperation) {
  CloseFixture f;
  f.open("main");
  f.open("pane-tools");
  f.shell->data_operation = true;
  f.request_close("main");
  f.request_close("pane-tools");
  f.closer.threads.join_all();
  EXPECT_EQ(f.windows.answers, (std::vector<std::string>{"main refused", "pane-tools refused"}));
  EXPECT_EQ(f.pages["main"]->texts().size(), 0U);
  EXPECT_EQ(f.pages["pane-tools"]->texts().size(), 0U);
  EXPECT_TRUE(f.sent().empty()) << "the engine is not asked";
}

TEST(CloseHandshake, MainConfirmedLateDestroysThePanesClosesMainAndLogsItsWait) {
  CloseFixture f;
  f.open("main", FlushingWindow::Answer::Ok, 120ms);
  f.open("pane-analysis");
  f.open("pane-tools");
  std::mutex log_mutex;
  std::vector<std::string> lines;
  // The sink writes to locals of this test, so the earlier sink is put back before they go out of
  // scope. Filtering by target keeps other log lines out of the count.
  auto previous = core::log::set_sink([&](const core::log::Record& r) {
    std::lock_guard lock(log_mutex);
    if (r.target == "varnell_app_lib") lines.push_back(r.message);
  });
  {
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    f.request_close("main");
    f.request_close("main");  // a second click while the page saves
    f.closer.threads.join_all();
    EXPECT_EQ(engine.entered, 1) << "one sequence";
    // A close that succeeds does not take the engine out of maintenance again.
    EXPECT_EQ(engine.left, 0);
  }
  core::log::set_sink(std::move(previous));
  // The first two refusals are the two clicks; the last answer belongs to the request that the
  // closer raises itself once the page has saved.
  EXPECT_EQ(f.windows.answers,
            (std::vector<std::string>{"main refused", "main refused", "main allowed"}));
  // The fake lists its windows from a std::set, so the panes come in byte order.
  EXPECT_EQ(f.windows.destroyed, (std::vector<std::string>{"pane-analysis", "pane-tools"}));
  EXPECT_TRUE(f.windows.open.empty());
  EXPECT_EQ(f.windows.states_saved, 1);
  EXPECT_EQ(f.windows.borderless_left, 1);
  for (const auto& [label, page] : f.pages) {
    EXPECT_EQ(page->texts(), (std::vector<std::string>{R"({"t":"flush","d":{"requestId":1}})"}))
        << label << ": the main flush only, no pane flush of its own";
  }
  ASSERT_EQ(lines.size(), 1U);
  const std::string prefix = "window closing (UI save wait ";
  ASSERT_TRUE(lines[0].starts_with(prefix)) << lines[0];
  // std::stoi stops at the first character that is no digit: from "125 ms)" it reads 125. The page
  // answers after 120 ms, hence the lower bound.
  const int ms = std::stoi(lines[0].substr(prefix.size()));
  EXPECT_GE(ms, 120);
  EXPECT_LT(ms, 300);
  EXPECT_TRUE(lines[0].ends_with(" ms)"));
  EXPECT_TRUE(f.shell->close_confirmed && f.shell->closing);
}

// In the first two cases the engine consents and the page fails, so a flush was sent. In the last
// two the engine fails first and no page is asked to save. All four must end the same way:
// maintenance left once, both flags cleared, the notice shown in every window and the main window
// still open.
TEST(CloseHandshake, MainNotSavedTellsEveryWindowAndASecondCloseWorks) {
  const struct {
    const char* why;
    FakeEngine::Mode engine;
    FlushingWindow::Answer page;
    bool flush_sent;
  } cases[] = {
      {"the page answers ok false", FakeEngine::Mode::Ok, FlushingWindow::Answer::Fail, true},
      {"the page never answers", FakeEngine::Mode::Ok, FlushingWindow::Answer::Never, true},
      {"the engine refuses maintenance", FakeEngine::Mode::Error, FlushingWindow::Answer::Ok,
       false},
      {"the engine is silent", FakeEngine::Mode::Silent, FlushingWindow::Answer::Ok, false},
  };
  for (const auto& c : cases) {
    CloseFixture f;
    // Only the silent case has to run into the engine limit, so only there is it cut from 10 s to
    // 100 ms.
    if (c.engine == FakeEngine::Mode::Silent) f.closer.limits.engine = 100ms;
    f.open("main", c.page);
    f.open("pane-tools");
    {
      FakeEngine engine(f, c.engine);
      f.request_close("main");
      f.closer.threads.join_all();
      EXPECT_TRUE(engine.wait_left(1)) << c.why;
      EXPECT_EQ(engine.left, 1) << c.why;
    }
    EXPECT_FALSE(f.shell->closing || f.shell->close_confirmed) << c.why;
    EXPECT_EQ(f.pages["main"]->flushes(), c.flush_sent ? 1U : 0U) << c.why;
    for (const auto& [label, page] : f.pages)
      EXPECT_EQ(page->texts().back(), kSaveFailed) << c.why << " " << label;
    EXPECT_TRUE(f.windows.exists("main")) << c.why;

    f.pages["main"]->set_answer(FlushingWindow::Answer::Ok);
    f.closer.limits.engine = 10s;
    // The first fake engine was joined at the end of its scope. Two at once would take commands
    // from the same receiver, and either could get the one meant for the other.
    FakeEngine engine(f, FakeEngine::Mode::Ok);
    f.request_close("main");
    f.closer.threads.join_all();
    EXPECT_FALSE(f.windows.exists("main")) << c.why << ": the second close works";
  }
}

// The page has saved but the toolkit cannot close the window. The engine is released and the flags
// are cleared, so a later close can start afresh; nothing was left unsaved, so no notice is shown.
TEST(CloseHandshake, ClosingTheConfirmedMainWindowFailsBackToOpen) {
  CloseFixture f;
  f.open("main");
  f.windows.fail_close = true;
  FakeEngine engine(f, FakeEngine::Mode::Ok);
  f.request_close("main");
  f.closer.threads.join_all();
  EXPECT_TRUE(engine.wait_left(1));
  EXPECT_EQ(engine.left, 1);
  EXPECT_FALSE(f.shell->closing || f.shell->close_confirmed);
  EXPECT_EQ(f.pages["main"]->count(kSaveFailed), 0U) << "no notice";
}

TEST(CloseHandshake, PanesAndOverlayWindowsSaveThemselves) {
  CloseFixture f;
  f.open("main");
  f.open("overlay");
  f.open("pane-saves");
  f.open("pane-fails", FlushingWindow::Answer::Fail);
  {
    std::lock_guard lock(f.windows.mutex);
    // Only the toolkit knows this window: it has no subscriber, so nobody can answer its flush.
    f.windows.open.insert("pane-never-subscribed");
  }
  for (const char* label : {"overlay", "pane-saves", "pane-fails"}) {
    f.request_close(label);
    f.closer.threads.join_all();  // the panes share one waiter: one at a time here
  }
  f.request_close("pane-never-subscribed");
  f.closer.threads.join_all();
  EXPECT_EQ(f.windows.destroyed, (std::vector<std::string>{"overlay", "pane-saves"}));
  EXPECT_TRUE(f.windows.exists("pane-fails"));
  EXPECT_TRUE(f.windows.exists("pane-never-subscribed")) << "stays open after its wait";
  // The flush carries "pane":true, unlike the one for a main close, and its id is 1 because the
  // overlay is the first to use the shared waiter.
  EXPECT_EQ(f.pages["overlay"]->texts(),
            (std::vector<std::string>{R"({"t":"flush","d":{"requestId":1,"pane":true}})"}));
  EXPECT_EQ(f.pages["pane-fails"]->texts().back(), kSaveFailed) << "told alone";
  EXPECT_EQ(f.pages["main"]->texts().size(), 0U);
  EXPECT_EQ(f.pages["pane-saves"]->count(kSaveFailed), 0U);
  EXPECT_TRUE(f.sent().empty()) << "a pane's close leaves the engine alone";
}

TEST(CloseHandshake, TwoQuickClosesOfOnePane) {
  CloseFixture f;
  f.closer.limits.pane = 10s;  // the page's late answer is still in time, however slow the machine
  f.open("pane-tools", FlushingWindow::Answer::Ok, 250ms);
  f.request_close("pane-tools");
  // The second close comes while the page is still saving for the first, however slowly the
  // machine runs the first sequence's thread.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls until the first flush has reached the page, so the second request surely lands during
  // the first save. The deadline keeps a flush that never comes from hanging the test.
  while (f.pages["pane-tools"]->flushes() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(f.pages["pane-tools"]->flushes(), 1U);
  f.request_close("pane-tools");
  f.closer.threads.join_all();
  EXPECT_FALSE(f.windows.exists("pane-tools")) << "the second sequence closes it";
  // Both sequences wait on the shared waiter, where the second flush id replaces the first. The
  // first sequence therefore gives up and sends its notice, while the second gets its answer and
  // destroys the pane.
  EXPECT_EQ(f.pages["pane-tools"]->count(kSaveFailed), 1U)
      << "the first wait ends unsaved when the second takes a new id";
}

TEST(Shutdown, ExitAdvancesTheWaitersJoinsTheCloseThreadsAndStopsInOrder) {
  CloseFixture f;
  f.closer.limits.pane = 10s;
  f.open("pane-tools", FlushingWindow::Answer::Never);
  auto emitter = frames::FrameEmitter::start(
      frames::EmitterParts{f.frames, f.shell->overlay, f.shell->frame_slot, f.shell->subscribers});
  ASSERT_TRUE(emitter);
  // The closer gets a plain pointer; the local emitter keeps ownership and must outlive the exit
  // event.
  f.closer.emitter = emitter->get();
  f.request_close("pane-tools");
  // Gives the close thread time to begin its wait, which would last 10 s as the page never
  // answers. Exit has to cut that wait short.
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  on_run_event(f.closer, RunEvent{RunEvent::Kind::Exit, {}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "no close thread waits its 10 s";
  EXPECT_EQ(f.closer.stopped, (std::vector<std::string>{"overlay", "discord", "share_stop",
                                                        "disconnect", "engine", "frames"}));
  const auto sent = f.sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::holds_alternative<command::Shutdown>(sent.back().body));
}

// With no shell, both events return without effect: nothing is stopped, and the close request gets
// no answer at all, not even a refusal.
TEST(Shutdown, NothingBeforeTheShellIsRegistered) {
  FakeWindows windows;
  Closer closer{nullptr, windows, nullptr, {}, {}, {}};
  on_run_event(closer, RunEvent{RunEvent::Kind::Exit, {}});
  on_run_event(closer, RunEvent{RunEvent::Kind::CloseRequested, "main"});
  EXPECT_TRUE(closer.stopped.empty());
  EXPECT_TRUE(windows.answers.empty());
}

}  // namespace
}  // namespace varnell_app::lib::close
