#pragma once

// Starting and stopping the engine thread "varnell-engine".

#include <pthread.h>

#include <optional>

#include "base/result.h"
#include "engine/host/engine_host.h"
#include "engine/loop/engine_environment.h"
#include "engine/loop/engine_start.h"
#include "util/named_thread.h"

namespace varnell_core::engine::loop {

// What the shell keeps of the engine. Every party that sends commands gets a clone of
// `commands`.
struct EngineHandle {
  CommandSender commands;
  std::optional<pthread_t> thread;  // taken by shutdown_engine
};

// Makes the command channel and starts "varnell-engine" (2 MiB of stack) running
// engine_main with the receiver, the start block, the host and the environment; returns at
// once. Fails with "spawn engine thread: " and the system's text when no thread can be made.
Result<EngineHandle> spawn_engine(EngineStart start, host::SharedHost host,
                                  EngineEnvironment env = {},
                                  util::ThreadCreate create = pthread_create);

// Sends Shutdown (a send to an engine already gone is ignored) and joins the thread; a
// second call finds no thread and returns. Every command sent before is applied first.
void shutdown_engine(EngineHandle& handle);

}  // namespace varnell_core::engine::loop
