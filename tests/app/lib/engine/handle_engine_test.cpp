/*
 * Checks the three ways to stop an engine through its handle: a shutdown that keeps the engine
 * held, one that takes it out, and a join that keeps the sender. A real thread stands in for the
 * engine and drops its receiver as it ends, which is why later sends fail. The result of
 * shutdown() tells whether an engine is still held, not whether a thread was running.
 */
#include "app/lib/engine/handle_engine.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <optional>
#include <variant>

namespace {

namespace core = varnell_core;
namespace command = core::engine::command;
using varnell_app::lib::engine::HandleEngine;

bool is_shutdown(const core::engine::Command& c) {
  return std::holds_alternative<command::Shutdown>(c.body);
}

// A stand-in engine thread: takes commands until Shutdown, counting the others, and drops its
// receiving end as it ends, as the engine does.
struct FakeThread {
  std::optional<core::util::ChannelReceiver<core::engine::Command>> receiver;
  std::atomic<int> taken{0};
  std::atomic<bool> ended{false};

  static void* run(void* self) {
    auto& t = *static_cast<FakeThread*>(self);
    while (auto c = t.receiver->receive()) {
      if (is_shutdown(*c)) break;
      ++t.taken;
    }
    // Dropped before the thread ends, so once the thread has been joined a send is certain to
    // fail.
    t.receiver.reset();
    t.ended = true;
    return nullptr;
  }
};

struct Rig {
  // Held by pointer so that the address given to the thread stays valid. It is declared before the
  // engine and so outlives it.
  std::unique_ptr<FakeThread> thread;
  std::unique_ptr<HandleEngine> engine;
  Rig() {
    auto [sender, receiver] = core::util::make_channel<core::engine::Command>();
    thread = std::make_unique<FakeThread>();
    thread->receiver.emplace(std::move(receiver));
    pthread_t id;
    EXPECT_EQ(pthread_create(&id, nullptr, &FakeThread::run, thread.get()), 0);
    engine =
        std::make_unique<HandleEngine>(core::engine::loop::EngineHandle{std::move(sender), id});
  }
};

core::engine::Command snapshot() { return core::engine::Command{command::RequestSnapshot{}}; }

TEST(HandleEngine, ShutdownJoinsTheThreadAndLaterSendsFail) {
  Rig rig;
  EXPECT_TRUE(rig.engine->send(snapshot()));
  EXPECT_TRUE(rig.engine->shutdown()) << "an engine was held";
  EXPECT_TRUE(rig.thread->ended) << "joined before shutdown returns";
  // Commands arrive in the order they were sent, so the snapshot is counted before Shutdown ends
  // the loop.
  EXPECT_EQ(rig.thread->taken, 1);
  EXPECT_FALSE(rig.engine->send(snapshot())) << "the receiver has gone with the thread";
  EXPECT_TRUE(rig.engine->shutdown()) << "still held: a second stop sends and joins nothing";
}

TEST(HandleEngine, TakeAndShutdownLeavesNoEngine) {
  Rig rig;
  rig.engine->take_and_shutdown();
  EXPECT_TRUE(rig.thread->ended);
  EXPECT_FALSE(rig.engine->send(snapshot()));
  EXPECT_FALSE(rig.engine->shutdown()) << "taken: the close lists no engine";
  rig.engine->take_and_shutdown();  // nothing left to take
}

TEST(HandleEngine, JoinKeepingSenderLeavesTheEngineHeld) {
  Rig rig;
  rig.engine->join_keeping_sender();
  // The sender is kept, so the thread can only have ended because it was sent a Shutdown, not
  // because its channel closed.
  EXPECT_TRUE(rig.thread->ended);
  EXPECT_FALSE(rig.engine->send(snapshot()));
  EXPECT_TRUE(rig.engine->shutdown()) << "the sender is kept, so the close still stops it";
  rig.engine->join_keeping_sender();  // no thread left: nothing happens
}

}  // namespace
