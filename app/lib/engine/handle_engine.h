#pragma once

// The shell's engine seam over the engine thread's handle (spawn_engine's): the handle under
// one lock, held for the length of one send, one take or, at shut-down, the whole join.

#include <mutex>
#include <optional>

#include "app/lib/state/engine_seam.h"
#include "engine/loop/engine_thread.h"

namespace varnell_app::lib::engine {

// Any thread.
class HandleEngine final : public state::EngineSeam {
 public:
  explicit HandleEngine(varnell_core::engine::loop::EngineHandle handle)
      : handle_(std::move(handle)) {}

  bool send(varnell_core::engine::Command command) override;
  bool shutdown() override;
  void take_and_shutdown() override;

  // Joins the engine thread outside the lock after sending it Shutdown and keeps the sender,
  // whose sends then fail (varnell-devtools shell's end of the engine before the close).
  void join_keeping_sender();

 private:
  std::mutex mutex_;
  std::optional<varnell_core::engine::loop::EngineHandle> handle_;  // none once taken
};

}  // namespace varnell_app::lib::engine
