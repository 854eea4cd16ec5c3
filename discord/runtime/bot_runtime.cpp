#include "discord/runtime/bot_runtime.h"

#include <future>
#include <thread>
#include <utility>

namespace varnell_discord::runtime {

namespace async = varnell_core::async;

varnell_core::Result<std::shared_ptr<BotRuntime>> BotRuntime::build() {
  auto started = async::Runtime::start(
      {.thread_name = kBotThreadName, .workers = 2, .blocking_threads = 4, .blocking_queue = 1024});
  if (!started) return varnell_core::fail(std::move(started).error());
  return std::make_shared<BotRuntime>(std::move(*started));
}

BotRuntime::~BotRuntime() {
  // The controller shuts down with its limit first; a runtime dropped without one still
  // never blocks its last holder for long.
  shutdown(std::chrono::seconds(2));
}

bool BotRuntime::shutdown(std::chrono::milliseconds limit) {
  if (!runtime_) return true;
  // The runtime's destructor stops the io_context and joins its workers; it runs on a thread
  // of its own so a worker stuck in a task costs this caller `limit` at most.
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> joined = ended->get_future();
  std::thread closer([runtime = std::move(runtime_), ended]() mutable {
    runtime.reset();
    ended->set_value();
  });
  if (joined.wait_for(limit) == std::future_status::ready) {
    closer.join();
    return true;
  }
  closer.detach();
  return false;
}

}  // namespace varnell_discord::runtime
