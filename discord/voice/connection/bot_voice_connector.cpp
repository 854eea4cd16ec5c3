#include "discord/voice/connection/bot_voice_connector.h"

#include <mutex>
#include <utility>

#include "async/runtime.h"

namespace varnell_discord::voice::connection {

namespace {

// Shared by the voice manager of each bot task and the controller's options; any thread.
// One mutex, held to start the runtime or copy the inner connector, never while connecting.
class BotVoiceConnector : public VoiceConnector {
 public:
  explicit BotVoiceConnector(VoiceConnectorOptions options) : options_(std::move(options)) {}
  // The inner connector goes first, then the runtime (its threads joined, or let go when the
  // last holder is one of them).
  ~BotVoiceConnector() override {
    inner_.reset();
    runtime_.reset();
  }

  void connect(std::shared_ptr<Call> call, VoiceServerInfo info, const VoiceSettings& settings,
               ConnectDone done) override {
    const std::shared_ptr<VoiceConnector> inner = started();
    if (!inner) return done(JoinError::ConnectionFailed);
    inner->connect(std::move(call), std::move(info), settings, std::move(done));
  }

  void on_lost(LostConnection lost) override {
    std::lock_guard lock(mutex_);
    lost_ = std::move(lost);
    if (inner_) inner_->on_lost(lost_);
  }

 private:
  std::shared_ptr<VoiceConnector> started() {
    std::lock_guard lock(mutex_);
    if (inner_) return inner_;
    auto runtime =
        varnell_core::async::Runtime::start({.thread_name = kVoiceThreadName, .workers = 2});
    if (!runtime) return nullptr;
    runtime_ = std::move(*runtime);
    inner_ = make_voice_connector(*runtime_, options_);
    if (lost_) inner_->on_lost(lost_);
    return inner_;
  }

  const VoiceConnectorOptions options_;
  std::mutex mutex_;
  std::unique_ptr<varnell_core::async::Runtime> runtime_;  // declared first: destroyed last
  std::shared_ptr<VoiceConnector> inner_;
  LostConnection lost_;
};

}  // namespace

std::shared_ptr<VoiceConnector> make_bot_voice_connector(VoiceConnectorOptions options) {
  return std::make_shared<BotVoiceConnector>(std::move(options));
}

}  // namespace varnell_discord::voice::connection
