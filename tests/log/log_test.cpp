/*
 * Checks the logging front end through its sink: what a capture collects, that the sink before it
 * comes back, what the maximum level and a sink's filter refuse, and that sinks can be exchanged
 * while threads log. The sink is shared by the process, so a test that replaces it puts the old
 * one back. To show that refused records cost nothing, the global `operator new` and `delete` are
 * replaced by counting ones, which then serve the whole program this is linked into.
 */
#include "log/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace varnell_core::log {

TEST(LogCapture, CollectsRecordsByTargetAndLevel) {
  Capture capture;
  warn("varnell_core::cars", "ignoring invalid x");
  info("varnell_core::cars", "loaded");
  warn("varnell_core::track::pack", "other");
  EXPECT_EQ(capture.messages("varnell_core::cars", Level::Warn),
            std::vector<std::string>{"ignoring invalid x"});
  EXPECT_EQ(capture.records().size(), 3u);
}

TEST(LogCapture, RestoresPreviousSinkWhenDone) {
  std::vector<std::string> outer;
  auto previous = set_sink([&](const Record& r) { outer.push_back(r.message); });
  {
    Capture capture;
    info("t", "inner");
  }
  info("t", "outer");
  // The sink holds a reference to `outer`, so it has to go before `outer` does.
  set_sink(std::move(previous));
  EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

}  // namespace varnell_core::log

// Counts this thread's allocations, to show that a refused record costs none.
namespace varnell_core::log {
namespace {
// One count per thread, so allocations made elsewhere cannot disturb a comparison.
thread_local std::size_t allocations = 0;
}  // namespace
}  // namespace varnell_core::log

// The replacements pair malloc with free; g++ cannot see that through the inlined calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++varnell_core::log::allocations;
  // `malloc(0)` may return null, which would look like a lack of memory here, so one byte is asked
  // for instead.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace varnell_core::log {
namespace {

// Sees only level and target, so a record can be refused before it is built.
bool errors_only(Level level, std::string_view) { return level == Level::Error; }

TEST(LogFacade, ARefusedRecordAllocatesNothingAndNeverReachesTheSink) {
  std::vector<std::string> got;
  const auto previous =
      set_sink(Sink([&](const Record& r) { got.push_back(r.message); }, errors_only));
  // Both texts are too long for a string's internal buffer, so a copy of either would have to
  // allocate and show in the count.
  const std::string long_target(100, 't');
  const std::string long_message(1000, 'm');
  const std::size_t before = allocations;
  write(Level::Warn, long_target, long_message);
  write(Level::Debug, long_target, long_message);
  EXPECT_EQ(allocations, before);
  write(Level::Error, long_target, "kept");
  set_sink(previous);
  EXPECT_EQ(got, std::vector<std::string>{"kept"});
}

TEST(LogFacade, RecordsAboveTheMaximumLevelAreDropped) {
  Capture capture;
  set_max_level(Level::Info);
  debug("t", "dropped");
  info("t", "kept");
  // Sets the level back for later tests; the trace record then shows that nothing is held back.
  set_max_level(Level::Trace);
  write(Level::Trace, "t", "trace kept");
  EXPECT_EQ(capture.messages("t", Level::Info), std::vector<std::string>{"kept"});
  EXPECT_EQ(capture.messages("t", Level::Trace), std::vector<std::string>{"trace kept"});
  EXPECT_TRUE(capture.messages("t", Level::Debug).empty());
}

TEST(LogFacade, ARestoredSinkKeepsItsFilter) {
  std::vector<std::string> got;
  auto previous = set_sink(Sink([&](const Record& r) { got.push_back(r.message); }, errors_only));
  { Capture capture; }  // replaces the sink and puts it back
  const std::size_t before = allocations;
  warn("t", "refused by the restored filter");
  EXPECT_EQ(allocations, before);
  error("t", "kept");
  set_sink(std::move(previous));
  EXPECT_EQ(got, std::vector<std::string>{"kept"});
}

TEST(LogFacade, SinksReplacedWhileThreadsLogFreeNothingInUse) {
  constexpr int kThreads = 4;
  constexpr int kRecords = 20'000;
  std::atomic<int> counted{0};
  auto previous = set_sink([&](const Record&) { counted.fetch_add(1); });
  std::atomic<int> captured{0};
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load()) {
      Capture capture;
      std::this_thread::yield();
      // Read before the capture ends, since its records go with it.
      captured.fetch_add(static_cast<int>(capture.records().size()));
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([] {
      for (int i = 0; i < kRecords; ++i) info("t", "x");
    });
  for (auto& w : writers) w.join();
  // Stops only after the writers are done, so sinks are exchanged for as long as they log.
  stop.store(true);
  swapper.join();
  // A record caught by a capture after it was read is the only one not counted.
  EXPECT_LE(counted.load() + captured.load(), kThreads * kRecords);
  // Every capture put the first sink back whole.
  const int before = counted.load();
  info("t", "x");
  EXPECT_EQ(counted.load(), before + 1);
  set_sink(std::move(previous));
}

}  // namespace
}  // namespace varnell_core::log
