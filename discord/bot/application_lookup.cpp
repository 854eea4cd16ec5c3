/*
 * Turns the callback-style GET into something a coroutine can await, and uses it to learn which
 * application a bot token belongs to. fetch_discord_application sends the request through
 * rest_get_task, reads the body and picks the owner. Each step that fails ends the lookup with its
 * error in the Result.
 */
#include <utility>

#include "discord/bot/bot_task_private.h"
#include "discord/rest/rest_bodies.h"
#include "util/words.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;
using varnell_core::fail;
using varnell_core::Result;

async::Task<Result<std::string>> rest_get_task(async::Runtime& runtime,
                                               const rest::RestClient& client, std::string route,
                                               std::shared_ptr<rest::RestCancel> cancel) {
  auto [sender, receiver] = async::make_oneshot<Result<std::string>>();
  auto answer = std::make_shared<async::OneshotSender<Result<std::string>>>(std::move(sender));
  rest::rest_get(
      runtime, client, route,
      [answer](Result<std::string> outcome) { answer->send(std::move(outcome)); },
      std::move(cancel));
  // Two layers: the outer one tells whether an answer came, the inner one is the request's own
  // body or failure.
  auto outcome = co_await async::receive(receiver);
  // A request dropped unanswered (its runtime stopping) reads as a lost connection.
  if (!outcome) co_return fail(std::string(rest::kTransportFailed));
  co_return std::move(*outcome);
}

async::Task<Result<BotApplication>> fetch_discord_application(
    async::Runtime& runtime, rest::DiscordEndpoints endpoints, std::string token,
    std::shared_ptr<rest::RestCancel> cancel) {
  // rest_get_task takes the client by reference, so it has to stay a local of this coroutine until
  // the await below is over.
  const rest::RestClient client{"Bot " + std::string(varnell_core::util::trim_white_space(token)),
                                endpoints};
  auto fetched = rest_get_task(runtime, client, "applications/@me", std::move(cancel));
  Result<std::string> body = co_await std::move(fetched);
  if (!body) co_return fail(std::move(body).error());
  auto application = rest::read_application_body(*body);
  if (!application) co_return fail(std::move(application).error());
  // Either id may be missing. With team owner 5 and owner 7 the result is 5.
  const auto owner =
      application->team_owner_id ? application->team_owner_id : application->owner_id;
  if (!owner) co_return fail(std::string(kNoOwner));
  co_return BotApplication{application->id, std::move(application->name), *owner,
                           bot_invite_url(application->id, endpoints.web)};
}

}  // namespace varnell_discord::bot
