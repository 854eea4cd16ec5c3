/*
 * Starts the engine on a named thread of its own and ends it again. A channel joins the two sides:
 * the handle keeps the sender, the thread owns the receiver and runs engine_main with it. Each
 * started engine should be ended through shutdown_engine, which sends the stop command and then
 * waits.
 */
#include "engine/loop/engine_thread.h"

#include <memory>
#include <utility>

#include "engine/loop/engine_loop.h"

namespace varnell_core::engine::loop {
namespace {

// 2 shifted left by 20 bits is 2,097,152 bytes, or 2 MiB.
constexpr std::size_t kStackBytes = 2u << 20;

}  // namespace

Result<EngineHandle> spawn_engine(EngineStart start, host::SharedHost host, EngineEnvironment env,
                                  util::ThreadCreate create) {
  auto [sender, receiver] = util::make_channel<Command>();
  // The body owns what it runs with; std::function needs a copyable callable.
  auto parts = std::make_shared<
      std::tuple<CommandReceiver, EngineStart, host::SharedHost, EngineEnvironment>>(
      std::move(receiver), std::move(start), std::move(host), std::move(env));
  VARNELL_ASSIGN_OR_RETURN(auto thread,
                           util::spawn_named_thread(
                               "varnell-engine", kStackBytes,
                               [parts]() mutable {
                                 // Moves the tuple's contents into locals on the new thread, so
                                 // they live until engine_main is done with them; the shared block
                                 // then holds only moved-from shells.
                                 auto [commands, engine_start, engine_host, environment] =
                                     std::move(*parts);
                                 parts.reset();
                                 engine_main(std::move(commands), std::move(engine_start),
                                             std::move(engine_host), std::move(environment));
                               },
                               "spawn engine thread", create));
  return EngineHandle{std::move(sender), thread};
}

// Shutdown has to be sent before the join, or the join could wait forever. Taking the thread out
// of the handle makes a second call return early instead of joining twice. Not for the engine
// thread itself, which would wait for its own end.
void shutdown_engine(EngineHandle& handle) {
  handle.commands.send(Command{command::Shutdown{}});  // fails when the engine is gone: fine
  const auto thread = std::exchange(handle.thread, std::nullopt);
  if (!thread) return;
  pthread_join(*thread, nullptr);
}

}  // namespace varnell_core::engine::loop
