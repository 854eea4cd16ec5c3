#pragma once

// The shell's engine seam for tests: the engine a command channel whose receiving end the
// test holds, with no engine thread. A stop sends Shutdown down the channel as the real
// engine's does; a stopped or taken engine stays taken.

#include <mutex>
#include <optional>
#include <utility>

#include "app/lib/state/engine_seam.h"
#include "util/channel.h"

namespace varnell_test {

class ChannelEngine final : public varnell_app::lib::state::EngineSeam {
 public:
  explicit ChannelEngine(varnell_core::util::ChannelSender<varnell_core::engine::Command> sender)
      : sender_(std::move(sender)) {}

  bool send(varnell_core::engine::Command command) override {
    std::lock_guard lock(mutex_);
    return sender_ && sender_->send(std::move(command));
  }
  bool shutdown() override {
    std::lock_guard lock(mutex_);
    if (!sender_) return false;
    sender_->send(varnell_core::engine::Command{varnell_core::engine::command::Shutdown{}});
    return true;
  }
  void take_and_shutdown() override {
    std::optional<varnell_core::util::ChannelSender<varnell_core::engine::Command>> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(sender_);
    }
    if (taken)
      taken->send(varnell_core::engine::Command{varnell_core::engine::command::Shutdown{}});
  }

 private:
  std::mutex mutex_;
  std::optional<varnell_core::util::ChannelSender<varnell_core::engine::Command>> sender_;
};

}  // namespace varnell_test
