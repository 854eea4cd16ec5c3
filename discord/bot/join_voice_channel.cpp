#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <mutex>

#include "discord/bot/bot_task_private.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;

namespace {

// The race of one join against its limit: whichever ends first sends the one outcome.
struct JoinRace {
  JoinRace(boost::asio::io_context& context, async::QueueSender<JoinOutcome> sink,
           std::uint64_t guild_id, std::uint64_t channel_id)
      : timer(context), results(std::move(sink)), guild(guild_id), channel(channel_id) {}

  void finish(std::variant<std::shared_ptr<voice::Call>, std::string> outcome) {
    std::optional<async::QueueSender<JoinOutcome>> sender;
    {
      std::lock_guard lock(mutex);
      if (!results) return;
      sender.swap(results);
    }
    timer.cancel();
    // A closed channel (the task has ended) drops the outcome and its call.
    (void)sender->send(JoinOutcome{guild, channel, std::move(outcome)});
  }

  boost::asio::steady_timer timer;
  std::mutex mutex;  // guards `results`
  std::optional<async::QueueSender<JoinOutcome>> results;
  const std::uint64_t guild;
  const std::uint64_t channel;
};

}  // namespace

void join_voice_channel(async::Runtime& runtime, std::shared_ptr<voice::VoiceManager> manager,
                        std::uint64_t guild, std::uint64_t channel,
                        async::QueueSender<JoinOutcome> results, std::chrono::milliseconds limit) {
  auto race = std::make_shared<JoinRace>(runtime.context(), std::move(results), guild, channel);
  race->timer.expires_after(limit);
  race->timer.async_wait([race](const boost::system::error_code& error) {
    if (!error) race->finish(std::string("timed out"));  // the join itself is abandoned
  });
  manager->join(guild, channel, [race](voice::JoinResult joined) {
    if (joined) return race->finish(std::move(*joined));
    race->finish(std::string(voice::kJoinFailedPrefix) +
                 std::string(voice::join_error_reason(joined.error())));
  });
}

}  // namespace varnell_discord::bot
