#include "engine/loop/engine_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/recording_host.h"

namespace varnell_core::engine::loop {
namespace {

using events::EventKind;

// The names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

int threads_named(const std::string& name) {
  int n = 0;
  for (const auto& t : thread_names()) n += t == name;
  return n;
}

// The system's environment: an idle engine opens no socket, so nothing leaves the machine.
TEST(EngineThread, RunsNamedWithItsRecorderAndLeavesNoThreadBehind) {
  auto host = std::make_shared<varnell_test::RecordingHost>();
  auto handle = spawn_engine(EngineStart{}, host);
  ASSERT_TRUE(handle) << handle.error();
  handle->commands.send(Command{command::RequestSnapshot{}});
  handle->commands.send(Command{command::RequestSnapshot{}});
  // Both threads are up once the second snapshot is out (the first is the start's); a new
  // thread carries its creator's name until it first runs, which a busy machine delays.
  for (int i = 0;
       i < 2000 && (host->count(EventKind::Standings) < 3 || threads_named("gt7-recorder") == 0);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(threads_named("varnell-engine"), 1);
  EXPECT_EQ(threads_named("gt7-recorder"), 1);
  EXPECT_EQ(threads_named("varnell-storage"), 0) << "no data directory, no writer";
  shutdown_engine(*handle);
  EXPECT_EQ(host->count(EventKind::Session), 3u) << "both commands before Shutdown applied";
  EXPECT_EQ(threads_named("varnell-engine"), 0);
  EXPECT_EQ(threads_named("gt7-recorder"), 0);
  EXPECT_FALSE(handle->thread);
  shutdown_engine(*handle);  // the second call finds no thread
}

TEST(EngineThread, DroppingEverySenderEndsIt) {
  auto host = std::make_shared<varnell_test::RecordingHost>();
  auto handle = spawn_engine(EngineStart{}, host);
  ASSERT_TRUE(handle) << handle.error();
  handle->commands.close();
  pthread_join(*handle->thread, nullptr);  // returns: the engine ended by itself
  EXPECT_EQ(threads_named("gt7-recorder"), 0);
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
