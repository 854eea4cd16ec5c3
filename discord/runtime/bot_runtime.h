#pragma once

// The Discord bot's own runtime: one io_context on two worker threads named
// "varnell-discord", apart from the link's and the shell's threads, so a stalled bot never
// holds them. Built by the controller at its first start and kept until it is destroyed.

#include <chrono>
#include <memory>

#include "async/runtime.h"
#include "base/result.h"

namespace varnell_discord::runtime {

inline constexpr const char* kBotThreadName = "varnell-discord";

class BotRuntime {
 public:
  // Starts the two workers; fails with the system's text when a thread cannot be made.
  static varnell_core::Result<std::shared_ptr<BotRuntime>> build();

  explicit BotRuntime(std::unique_ptr<varnell_core::async::Runtime> runtime)
      : runtime_(std::move(runtime)) {}
  ~BotRuntime();
  BotRuntime(const BotRuntime&) = delete;
  BotRuntime& operator=(const BotRuntime&) = delete;

  varnell_core::async::Runtime& runtime() { return *runtime_; }

  // Stops the workers (tasks still on them are dropped) and waits at most `limit` for the
  // threads to end; true when they did. Threads still busy then are let go: the runtime
  // stays alive on a thread of its own until they end, never freed under them. Idempotent;
  // never call it from one of the runtime's own threads.
  bool shutdown(std::chrono::milliseconds limit);

 private:
  std::unique_ptr<varnell_core::async::Runtime> runtime_;
};

}  // namespace varnell_discord::runtime
