/*
 * Turns one text posted by a page into a command and its arguments, then acts on it. Reading and
 * checking come first, and a failure there is answered without touching the shell. A subscription
 * is answered at once, while a request is answered from the router's callback, which takes over
 * the reply.
 */
#include "app/lib/bridge/bridge_message.h"

#include <utility>

namespace varnell_app::lib::bridge {

namespace json = core::json;
using core::fail;

core::Result<BridgeMessage> read_bridge_message(std::string_view text) {
  // Checked before parsing, so an oversized text costs no parse. A text of exactly 16777216 bytes
  // still passes.
  if (text.size() > kMaxMessageBytes) return fail("bridge message too large");
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return fail("invalid bridge message");
  json::Value& root = *parsed;
  if (!root.contains("cmd") || !root.at("cmd").is_string()) return fail("invalid bridge message");
  // Starting from an empty object lets later code treat absent arguments like empty ones.
  BridgeMessage message{root.at("cmd").get<std::string>(), json::Value::object()};
  if (root.contains("args")) {
    if (!root.at("args").is_object()) return fail("invalid bridge message");
    message.args = std::move(root.at("args"));
  }
  return message;
}

core::Result<std::int64_t> subscribe_channel(const json::Value& args) {
  if (args.is_object() && args.contains("onEvent")) {
    const json::Value& channel = args.at("onEvent");
    if (channel.is_object() && channel.contains("__channel") &&
        channel.at("__channel").is_number_integer())
      return channel.at("__channel").get<std::int64_t>();
  }
  return fail("subscribe needs a channel");
}

void dispatch_bridge_message(runtime::Runtime& runtime, state::Shell& shell, std::string label,
                             std::string_view text, const ChannelFor& channel_for, Reply reply) {
  auto message = read_bridge_message(text);
  if (!message) return reply(fail(std::move(message).error()));
  if (message->cmd == "subscribe") {
    auto id = subscribe_channel(message->args);
    if (!id) return reply(fail(std::move(id).error()));
    // An empty ChannelFor gives no channel either and ends in the same error.
    auto channel = channel_for ? channel_for(*id) : nullptr;
    if (!channel) return reply(fail("the window is gone"));
    state::subscribe(shell, std::move(label), std::move(channel));
    return reply(std::string("null"));
  }
  if (message->cmd == "request") {
    // The callback now owns the reply, so the return below must stay: going on would call a
    // moved-from function.
    router::handle_request(runtime, shell, message->args, std::move(label),
                           [reply = std::move(reply)](router::RequestAnswer answer) {
                             if (!answer) return reply(fail(std::move(answer).error()));
                             reply(json::dump(*answer));
                           });
    return;
  }
  reply(fail(router::unknown_command_text(message->cmd)));
}

}  // namespace varnell_app::lib::bridge
