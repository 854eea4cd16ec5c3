#include "engine/loop/engine_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/recording_host.h"
#include "support/thread_names.h"

namespace varnell_core::engine::loop {
namespace {

using events::EventKind;

using varnell_test::threads_named;
using varnell_test::threads_named_settled;

// The system's environment: an idle engine opens no socket, so nothing leaves the machine.
TEST(EngineThread, RunsNamedWithItsRecorderAndLeavesNoThreadBehind) {
  auto host = std::make_shared<varnell_test::RecordingHost>();
  auto handle = spawn_engine(EngineStart{}, host);
  ASSERT_TRUE(handle) << handle.error();
  handle->commands.send(Command{command::RequestSnapshot{}});
  handle->commands.send(Command{command::RequestSnapshot{}});
  // Both threads are up once the second snapshot is out (the first is the start's); a new
  // thread carries its creator's name until it first runs, which a busy machine delays.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((host->count(EventKind::Standings) < 3 || threads_named("gt7-recorder") == 0) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(threads_named("varnell-engine"), 1);
  EXPECT_EQ(threads_named("gt7-recorder"), 1);
  EXPECT_EQ(threads_named("varnell-storage"), 0) << "no data directory, no writer";
  shutdown_engine(*handle);
  EXPECT_EQ(host->count(EventKind::Session), 3u) << "both commands before Shutdown applied";
  EXPECT_EQ(threads_named_settled("varnell-engine", 0), 0);
  EXPECT_EQ(threads_named_settled("gt7-recorder", 0), 0);
  EXPECT_FALSE(handle->thread);
  shutdown_engine(*handle);  // the second call finds no thread
}

TEST(EngineThread, DroppingEverySenderEndsIt) {
  auto host = std::make_shared<varnell_test::RecordingHost>();
  auto handle = spawn_engine(EngineStart{}, host);
  ASSERT_TRUE(handle) << handle.error();
  handle->commands.close();
  pthread_join(*handle->thread, nullptr);  // returns: the engine ended by itself
  EXPECT_EQ(threads_named_settled("gt7-recorder", 0), 0);
  EXPECT_EQ(host->count(EventKind::Status), 1u);
}

TEST(EngineThread, NoThreadIsTheSpawnError) {
  const auto refuse =
      +[](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
  auto handle =
      spawn_engine(EngineStart{}, std::make_shared<varnell_test::RecordingHost>(), {}, refuse);
  ASSERT_FALSE(handle);
  EXPECT_EQ(handle.error(), "spawn engine thread: Resource temporarily unavailable");
}

}  // namespace
}  // namespace varnell_core::engine::loop
