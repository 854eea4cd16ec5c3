#include "app/ears/discord_listener.h"

#include <mutex>
#include <string>
#include <utility>

#include "app/ears/transcribe.h"
#include "engine/command/command.h"
#include "log/log.h"

namespace varnell_app::ears {
namespace {

constexpr std::string_view kListenerLog = "varnell_app_lib";

// The listener's handle on the engine: a send that failed once (it threw) stays closed, as
// the shell's guarded sender does.
struct ListenerSender {
  std::mutex mutex;
  bool poisoned = false;
  CommandSender send;
};

}  // namespace

varnell_discord::speech::SpeechListener discord_speech_listener(std::shared_ptr<Ears> ears,
                                                                CommandSender send) {
  auto sender = std::make_shared<ListenerSender>();
  sender->send = std::move(send);
  return [ears = std::move(ears), sender](std::vector<float> samples) {
    try {
      const std::optional<EarsSettings> settings = ears->discord_settings();
      if (!settings) return;
      const auto text = transcribe(*ears, samples, settings->lang);
      if (!text) {
        varnell_core::log::debug(kListenerLog, "max (discord): " + text.error());
        return;
      }
      if (text->empty()) return;
      std::lock_guard lock(sender->mutex);
      if (sender->poisoned) return;
      try {
        sender->send(varnell_core::engine::Command{
            varnell_core::engine::command::MaxHeard{*text, settings->comments}});
      } catch (...) {
        sender->poisoned = true;
      }
    } catch (const std::exception& e) {
      // The bot's thread ends cleanly whatever happened here.
      varnell_core::log::debug(kListenerLog, std::string("max (discord): ") + e.what());
    }
  };
}

}  // namespace varnell_app::ears
