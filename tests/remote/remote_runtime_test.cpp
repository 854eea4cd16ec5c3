/*
 * Tests the link's background work: the runtime made on first use, the endpoint closes and request
 * writes that run on it, and engine commands that find no taker. Threads are counted by name
 * through /proc, so the counts cover the whole process and need Linux. The writer tests hand a
 * locked stream and a queue to the runtime, then poll the stream until it is finished.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "link_fixture.h"
#include "remote/remote_link.h"
#include "remote/wire/memory_stream.h"
#include "remote_doubles.h"

namespace varnell_core::remote {
namespace {

using namespace std::chrono_literals;
using testing::LinkFixture;

// Threads of this process named `name`, from /proc.
int threads_named(const std::string& name) {
  int count = 0;
  // An unreadable directory gives -1, which matches no expected count, so even the check for zero
  // threads fails then.
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    // The kernel keeps at most 15 characters of a thread's name; "gt7-remote" has 10 and comes
    // back whole.
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string line;
    // A thread that ends between the listing and this read yields no line and is left out.
    if (std::getline(comm, line) && line == name) ++count;
  }
  closedir(tasks);
  return count;
}

TEST(RemoteRuntime, BuiltOnFirstUseOnceForTwoCallersAtOnce) {
  LinkFixture f;
  EXPECT_EQ(threads_named("gt7-remote"), 0) << "no runtime threads before the first use";
  // Each thread fills its own slot and both are joined before the reads, so the array needs no
  // lock.
  async::Runtime* seen[2] = {nullptr, nullptr};
  std::thread first([&] { seen[0] = &remote_runtime(*f.link); });
  std::thread second([&] { seen[1] = &remote_runtime(*f.link); });
  first.join();
  second.join();
  EXPECT_EQ(seen[0], seen[1]) << "one runtime for both";
  EXPECT_EQ(&remote_runtime(*f.link), seen[0]) << "later calls find it built";
  EXPECT_EQ(threads_named("gt7-remote"), 2) << "its two workers, named";
}

TEST(RemoteRuntime, BackgroundCloseReturnsAtOnceAndClosesOnTheRuntime) {
  LinkFixture f;
  class SlowEndpoint final : public PeerEndpoint {
   public:
    void close() override {
      std::this_thread::sleep_for(100ms);
      done.store(true);
    }
    std::atomic<bool> done{false};
  };
  auto endpoint = std::make_shared<SlowEndpoint>();
  const auto start = std::chrono::steady_clock::now();
  close_endpoint_in_background(*f.link, endpoint);
  // A call that waited for close() would take at least the 100 ms of its sleep and miss this
  // bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 90ms) << "nobody waits for the close";
  for (int i = 0; i < 1000 && !endpoint->done.load(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(endpoint->done.load());
  // Counted after done is set, so the blocking thread has to outlive its work by a moment.
  EXPECT_EQ(threads_named("gt7-remote"), 3) << "two workers and the blocking thread it needed";
}

TEST(SendEngineCommand, WithoutASenderNothingHappens) {
  LinkFixture f;
  send_engine_command(*f.link, engine::Command{engine::command::RequestSnapshot{}});
  auto [sender, receiver] = util::make_channel<engine::Command>();
  set_remote_engine_sender(*f.link, std::move(sender));
  { auto ended = std::move(receiver); }
  // The engine has ended: dropped.
  send_engine_command(*f.link, engine::Command{engine::command::RequestSnapshot{}});
  // Neither case leaves anything to inspect, no sender stored or a sender whose receiver is gone;
  // the test passes when both calls return.
  SUCCEED();
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The memory stream behind a lock, so the test reads what the writer's thread wrote.
class LockedStream final : public wire::LinkSendStream {
 public:
  explicit LockedStream(wire::MemorySendStream inner) : inner_(std::move(inner)) {}
  Result<std::size_t, wire::StreamFault> write_some(std::span<const std::uint8_t> b) override {
    std::lock_guard lock(mutex_);
    return inner_.write_some(b);
  }
  void finish() override {
    std::lock_guard lock(mutex_);
    inner_.finish();
  }
  // Takes the lock afresh for each poll. Holding it over the sleep would keep the writer from
  // reaching finish().
  bool finished_soon() {
    for (int i = 0; i < 1000 && !finished(); ++i) std::this_thread::sleep_for(2ms);
    return finished();
  }
  bool finished() {
    std::lock_guard lock(mutex_);
    return inner_.finished();
  }
  // Returns a copy, so the text stays valid once the lock is released.
  std::string written() {
    std::lock_guard lock(mutex_);
    return std::string(inner_.written().begin(), inner_.written().end());
  }
  std::size_t calls() {
    std::lock_guard lock(mutex_);
    return inner_.calls();
  }

 private:
  std::mutex mutex_;
  wire::MemorySendStream inner_;
};

TEST(RequestWriter, WritesEveryQueuedBufferInOrderThenFinishes) {
  LinkFixture f;
  // "second" takes two writes of 3 bytes and "first" one of 3 and one of 2, so the writer has to
  // go on after a partial write.
  auto out = std::make_shared<LockedStream>(wire::MemorySendStream(3));  // 3 bytes a write
  auto [sender, queue] = async::make_unbounded_queue<LinkBuffer>();
  for (const char* text : {"first", "second", "third"}) ASSERT_TRUE(sender.send(bytes(text)));
  spawn_request_writer(*f.link, std::move(queue), out);
  { auto last_gone = std::move(sender); }
  ASSERT_TRUE(out->finished_soon()) << "the queue lost its last sender: the stream is finished";
  EXPECT_EQ(out->written(), "firstsecondthird");
}

TEST(RequestWriter, AfterAFailedWriteNothingMoreIsWritten) {
  LinkFixture f;
  // Takes 4 bytes, then refuses: the first buffer fails half-way.
  auto out = std::make_shared<LockedStream>(wire::MemorySendStream(wire::kWholeBuffer, 4));
  auto [sender, queue] = async::make_unbounded_queue<LinkBuffer>();
  ASSERT_TRUE(sender.send(bytes("0123456789")));
  spawn_request_writer(*f.link, std::move(queue), out);
  // The sender is still alive here, so it is the failed write that finishes the stream, not the
  // end of the queue.
  ASSERT_TRUE(out->finished_soon());
  const std::size_t calls = out->calls();
  EXPECT_FALSE(sender.send(bytes("later"))) << "the writer has let go of its queue";
  // Gives a writer that carried on after the failure time to show up in calls().
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(out->calls(), calls) << "no write after the failed one";
  EXPECT_EQ(out->written().size(), 4u);
}

}  // namespace
}  // namespace varnell_core::remote
