#include "discord/bot/voice_test.h"

#include <optional>
#include <string>

#include "async/blocking_select.h"
#include "async/oneshot.h"
#include "discord/bot/voice_test_report.h"

namespace varnell_discord::bot {

namespace {

varnell_core::json::Value failed(std::string_view step) {
  return voice_test_report_json(failed_voice_test(step));
}

}  // namespace

varnell_core::json::Value test_discord_bot(DiscordBot& bot, std::string_view clip,
                                           std::chrono::milliseconds limit) {
  auto [sender, receiver] = varnell_core::async::make_oneshot<varnell_core::json::Value>();
  {
    std::lock_guard lock(bot.sender_mutex_);
    if (!bot.sender_) return failed("notRunning");
    auto reply = std::make_shared<varnell_core::async::OneshotSender<varnell_core::json::Value>>(
        std::move(sender));
    // A closed channel: the bot task has ended, and the command is dropped.
    if (!bot.sender_->send(Test{std::string(clip), std::move(reply)})) return failed("notRunning");
  }
  if (!discord_runtime(bot)) return failed("runtime");
  varnell_core::async::Deadline deadline(varnell_core::async::Deadline::Clock::now() + limit);
  if (varnell_core::async::select_blocking(receiver, deadline) == 0)
    if (auto report = receiver.try_receive()) return std::move(*report);
  // The limit passed, or the task let the reply go without one.
  return failed("noAnswer");
}

}  // namespace varnell_discord::bot
