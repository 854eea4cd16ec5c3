#pragma once

// A Shell for tests: every service in memory, the engine a command channel whose receiving
// end the test holds (no engine thread, support/channel_engine.h).

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/lib/state/shell.h"
#include "app/native/backup/previews/preview_store.h"
#include "support/channel_engine.h"
#include "support/recording_channel.h"

namespace varnell_test {

// The shell's store of backup previews, reading `clock` (none: the steady clock), as the
// program makes it. A test using it links the store (app/native/backup/previews/).
inline std::shared_ptr<varnell_app::lib::state::PreviewsSeam> preview_store(
    varnell_core::platform::MonotonicClock* clock = nullptr) {
  return std::make_shared<varnell_app::native::backup::previews::PreviewStore>(
      clock ? *clock : varnell_core::platform::steady_clock());
}

// The `adjust` of a fixture whose shell keeps its backup previews in a `preview_store`.
inline std::function<void(varnell_app::lib::state::ShellParts&)> preview_parts() {
  return
      [](varnell_app::lib::state::ShellParts& parts) { parts.backup_previews = preview_store(); };
}

// The `adjust` of a fixture whose shell stages backups below `cache_root`, keeps its previews
// in a `preview_store` reading `clock` and answers dialogs with `dialogs`.
inline std::function<void(varnell_app::lib::state::ShellParts&)> backup_parts(
    std::filesystem::path cache_root, varnell_core::platform::MonotonicClock* clock = nullptr,
    std::shared_ptr<varnell_app::lib::state::DialogSeam> dialogs = nullptr) {
  return [cache_root = std::move(cache_root), clock,
          dialogs = std::move(dialogs)](varnell_app::lib::state::ShellParts& parts) {
    parts.cache_root = cache_root;
    parts.backup_previews = preview_store(clock);
    parts.dialogs = dialogs;
  };
}

struct ShellFixture {
  std::shared_ptr<varnell_core::normalized::LatestFrameSlot> frames =
      std::make_shared<varnell_core::normalized::LatestFrameSlot>();
  std::optional<varnell_core::util::ChannelReceiver<varnell_core::engine::Command>> engine;
  std::unique_ptr<varnell_app::lib::state::Shell> shell;

  explicit ShellFixture(
      std::filesystem::path data_dir = "/tmp/varnell-shell-test",
      std::shared_ptr<varnell_app::lib::state::UpdaterSeam> updater = nullptr,
      std::shared_ptr<const varnell_app::device::Device> device = nullptr,
      const std::function<void(varnell_app::lib::state::ShellParts&)>& adjust = nullptr) {
    namespace state = varnell_app::lib::state;
    namespace bot = varnell_discord::bot;
    auto [sender, receiver] = varnell_core::util::make_channel<varnell_core::engine::Command>();
    engine.emplace(std::move(receiver));
    state::ShellParts parts;
    parts.data_dir = std::move(data_dir);
    parts.subscribers = std::make_shared<state::Subscribers>();
    parts.frame_slot = std::make_shared<state::FrameAck>();
    parts.remote = varnell_core::remote::new_remote_link(parts.data_dir, nullptr, frames, true);
    parts.overlay = varnell_core::overlay::new_overlay_server(nullptr, nullptr, [] {});
    // The seal's key beside the data directory, never in it, as the user's would be.
    parts.discord = std::make_shared<varnell_app::discord::DiscordState>(
        parts.data_dir / "discord.json", bot::new_discord_bot(nullptr),
        varnell_app::discord::DiscordSettings{},
        varnell_app::discord::secret::TokenSeal(parts.data_dir.string() + "-config"));
    parts.engine = std::make_shared<ChannelEngine>(std::move(sender));
    parts.updater = std::move(updater);
    parts.device = std::move(device);
    if (adjust) adjust(parts);
    shell = std::make_unique<state::Shell>(std::move(parts));
  }

  std::shared_ptr<RecordingChannel> subscribe(const std::string& label) {
    auto channel = std::make_shared<RecordingChannel>();
    varnell_app::lib::state::subscribe(*shell, label, channel);
    return channel;
  }

  // The commands the engine was sent so far, in order.
  std::vector<varnell_core::engine::Command> sent() {
    std::vector<varnell_core::engine::Command> out;
    while (auto command = engine->receive_until(std::chrono::steady_clock::now()))
      out.push_back(std::move(*command));
    return out;
  }
};

}  // namespace varnell_test
