/*
 * Checks both directions of the gateway's JSON and the queue that carries outgoing texts.
 * read_gateway_message turns a text into one kind of GatewayMessage; a dispatch carries its
 * sequence and, for the kinds the bot reads, a decoded event. The command tests compare the texts
 * the bot sends, and the last test follows such texts through CommandSender and CommandQueue in
 * order, up to the point where the queue is shut. Failed reads give fixed error texts that contain
 * nothing of the payload.
 */
#include "discord/gateway/gateway_events.h"

#include <gtest/gtest.h>

#include <string>

#include "discord/gateway/command_sender.h"
#include "json/json.h"

namespace varnell_discord::gateway {
namespace {

namespace json = varnell_core::json;

template <class T>
const T& as(const GatewayMessage& message) {
  // Throws when the message is of another kind, which fails the test at that point.
  return std::get<T>(message);
}

// The result refers into read, usually a temporary that lives only to the end of the full
// expression, so callers copy the event in the same statement.
const GatewayEvent& event_of(const varnell_core::Result<GatewayMessage>& read) {
  EXPECT_TRUE(read) << read.error();
  const auto& dispatch = std::get<Dispatch>(*read);
  EXPECT_TRUE(dispatch.event);
  return *dispatch.event;
}

TEST(GatewayMessage, ControlMessagesRead) {
  const auto hello =
      read_gateway_message(R"({"op":10,"d":{"heartbeat_interval":41250},"s":null,"t":null})");
  ASSERT_TRUE(hello) << hello.error();
  EXPECT_EQ(as<Hello>(*hello).heartbeat_interval_ms, 41250U);
  // A message without any d is accepted where the kind needs no data, and so is a null one below.
  EXPECT_TRUE(std::holds_alternative<HeartbeatAck>(*read_gateway_message(R"({"op":11})")));
  EXPECT_TRUE(
      std::holds_alternative<HeartbeatRequest>(*read_gateway_message(R"({"op":1,"d":null})")));
  EXPECT_TRUE(std::holds_alternative<Reconnect>(*read_gateway_message(R"({"op":7,"d":null})")));
  EXPECT_FALSE(as<InvalidSession>(*read_gateway_message(R"({"op":9,"d":false})")).resumable);
  EXPECT_TRUE(as<InvalidSession>(*read_gateway_message(R"({"op":9,"d":true})")).resumable);
}

TEST(GatewayMessage, SixEventsDecodeWhatTheBotReads) {
  // Ids travel as strings and are read into 64-bit integers. The keys come in another order here
  // than in the other cases, because reading must not depend on it.
  const auto ready = event_of(read_gateway_message(
      R"({"t":"READY","s":1,"op":0,"d":{"v":10,"user":{"id":"99","username":"bot"},)"
      R"("session_id":"abc","resume_gateway_url":"wss://127.0.0.1:5/","guilds":[]}})"));
  EXPECT_EQ(std::get<Ready>(ready).user_id, 99U);
  EXPECT_EQ(std::get<Ready>(ready).session_id, "abc");
  EXPECT_EQ(std::get<Ready>(ready).resume_gateway_url, "wss://127.0.0.1:5/");

  // A null name or channel id is valid and reads as empty: the second channel has no name, and the
  // second user is in no voice channel.
  const auto guild = std::get<GuildCreate>(event_of(read_gateway_message(
      R"({"op":0,"s":2,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit","channels":[)"
      R"({"id":"200","name":"Radio","type":2},{"id":"202","type":4,"name":null}],)"
      R"("voice_states":[{"user_id":"42","channel_id":"200"},{"user_id":"7","channel_id":null}]}})")));
  EXPECT_EQ(guild.id, 100U);
  EXPECT_EQ(guild.name, "Pit");
  ASSERT_EQ(guild.channels.size(), 2U);
  EXPECT_EQ(guild.channels[0].name, "Radio");
  EXPECT_FALSE(guild.channels[1].name);
  ASSERT_EQ(guild.voice_states.size(), 2U);
  EXPECT_EQ(guild.voice_states[0].channel_id, 200U);
  EXPECT_FALSE(guild.voice_states[1].channel_id);

  // An unavailable guild comes with little more than its id, so the missing name and lists must
  // not count as errors.
  const auto away = std::get<GuildCreate>(event_of(read_gateway_message(
      R"({"op":0,"s":3,"t":"GUILD_CREATE","d":{"id":"5","unavailable":true}})")));
  EXPECT_TRUE(away.unavailable);

  const auto gone = std::get<GuildDelete>(
      event_of(read_gateway_message(R"({"op":0,"s":4,"t":"GUILD_DELETE","d":{"id":"100"}})")));
  EXPECT_EQ(gone.id, 100U);
  // The flag is absent from this payload and reads as false.
  EXPECT_FALSE(gone.unavailable);

  const auto renamed = std::get<ChannelUpdate>(event_of(read_gateway_message(
      R"({"op":0,"s":5,"t":"CHANNEL_UPDATE","d":{"id":"200","name":"Box"}})")));
  EXPECT_EQ(renamed.name, "Box");

  const auto state = std::get<VoiceStateUpdate>(event_of(read_gateway_message(
      R"({"op":0,"s":6,"t":"VOICE_STATE_UPDATE","d":{"user_id":"42","guild_id":"100",)"
      R"("channel_id":null,"session_id":"s","self_mute":true}})")));
  EXPECT_EQ(state.user_id, 42U);
  EXPECT_EQ(state.guild_id, 100U);
  // A null channel is how Discord reports that the user has left voice.
  EXPECT_FALSE(state.channel_id);

  const auto server = std::get<VoiceServerUpdate>(event_of(read_gateway_message(
      R"({"op":0,"s":7,"t":"VOICE_SERVER_UPDATE","d":{"guild_id":"100","token":"k","endpoint":null}})")));
  EXPECT_EQ(server.token, "k");
  EXPECT_FALSE(server.endpoint);
}

TEST(GatewayMessage, OtherKindsPassAsTheirSequence) {
  const auto read = read_gateway_message(
      R"({"op":0,"s":9,"t":"MESSAGE_CREATE","d":{"content":"4004 authentication"}})");
  ASSERT_TRUE(read);
  // The sequence is kept even for an event that is not decoded, since heartbeats and a resume have
  // to name the last one received.
  EXPECT_EQ(std::get<Dispatch>(*read).seq, 9U);
  EXPECT_FALSE(std::get<Dispatch>(*read).event);
}

// A payload that holds "4004" must not read as an authentication failure, nor reach a text.
TEST(GatewayMessage, ErrorsNameTheKindNeverThePayload) {
  // Faults in the outer message, such as a repeated key, a missing sequence or an unknown op, give
  // the general text; faults in the data of a known event add its name. The id
  // 18446744073709551616 is 2 to the power of 64, one more than 64 bits can hold, and must be
  // refused and not wrapped to 0.
  const struct {
    std::string text;
    std::string error;
    const char* why;
  } cases[] = {
      {"not json 4004", "failed to deserialize gateway message", "not JSON"},
      {R"({"op":0,"s":1,"t":"GUILD_CREATE","d":{"id":"4004","name":7}})",
       "failed to deserialize gateway event GUILD_CREATE", "a name of the wrong type"},
      {R"({"op":0,"s":1,"t":"VOICE_STATE_UPDATE","d":{"user_id":"0","session_id":"x"}})",
       "failed to deserialize gateway event VOICE_STATE_UPDATE", "a zero id"},
      {R"({"op":0,"s":1,"t":"CHANNEL_UPDATE","d":{"id":"18446744073709551616"}})",
       "failed to deserialize gateway event CHANNEL_UPDATE", "an id past 64 bits"},
      {R"({"op":0,"s":1,"t":"READY","d":{"session_id":"authentication"}})",
       "failed to deserialize gateway event READY", "no user"},
      {R"({"op":0,"s":1,"t":"READY","op":0})", "failed to deserialize gateway message",
       "a key given twice"},
      {R"({"op":0,"t":"READY","d":{}})", "failed to deserialize gateway message",
       "a dispatch without a sequence"},
      {R"({"op":10,"d":{"heartbeat_interval":0}})", "failed to deserialize gateway message",
       "a zero heartbeat"},
      {R"({"op":42})", "failed to deserialize gateway message", "an unknown op"},
      {R"({"op":0,"s":1,"t":"GUILD_DELETE","d":{"id":" 5"}})",
       "failed to deserialize gateway event GUILD_DELETE", "an id with a blank"},
  };
  for (const auto& c : cases) {
    const auto read = read_gateway_message(c.text);
    ASSERT_FALSE(read) << c.why;
    EXPECT_EQ(read.error(), c.error) << c.why;
  }
}

TEST(GatewayCommands, IdentifyCarriesTheTokenAsGivenAndNoPresence) {
  // Parsed back so that single members can be checked, and absent ones too, whatever else the text
  // holds.
  const auto identify = json::parse(identify_text("tok.en", 129)).value();
  EXPECT_EQ(identify.at("op"), json::Value(2));
  const auto& d = identify.at("d");
  EXPECT_EQ(d.at("token").get<std::string>(), "tok.en");
  EXPECT_EQ(d.at("intents"), json::Value(129));
  EXPECT_EQ(d.at("large_threshold"), json::Value(50));
  // Shard 0 of 1: a single connection serves all the guilds.
  EXPECT_EQ(json::dump(d.at("shard")), "[0,1]");
  EXPECT_FALSE(d.contains("presence"));
  EXPECT_FALSE(d.contains("compress"));

  const auto resume = json::parse(resume_text("t", "s1", 17)).value();
  EXPECT_EQ(json::dump(resume), R"({"d":{"seq":17,"session_id":"s1","token":"t"},"op":6})");
  // Before any dispatch has been received there is no sequence, and the heartbeat then carries
  // null.
  EXPECT_EQ(heartbeat_text(std::nullopt), R"({"d":null,"op":1})");
  EXPECT_EQ(heartbeat_text(5), R"({"d":5,"op":1})");
  EXPECT_EQ(
      voice_state_text(100, 200, false, false),
      R"({"d":{"channel_id":"200","guild_id":"100","self_deaf":false,"self_mute":false},"op":4})");
  // Leaving a voice channel is the same command with a null channel, so the member has to be
  // written and not left out.
  EXPECT_EQ(
      voice_state_text(100, std::nullopt, false, false),
      R"({"d":{"channel_id":null,"guild_id":"100","self_deaf":false,"self_mute":false},"op":4})");
}

TEST(CommandSender, QueuesInOrderUntilTheConnectionEnds) {
  auto queue = std::make_shared<CommandQueue>();
  int wakes = 0;
  queue->set_wake([&wakes] { ++wakes; });
  const CommandSender sender(queue);
  // A clone feeds the same queue, so texts from both senders come out in the order in which they
  // were sent.
  const CommandSender other = sender.clone();
  ASSERT_TRUE(sender.send("a"));
  ASSERT_TRUE(other.send("b"));
  ASSERT_TRUE(sender.close(1000, "closing connection"));
  // Each send wakes the reader once and so does the close, making three in all.
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(queue->take(), "a");
  EXPECT_EQ(queue->take(), "b");
  // The close is taken by a call of its own, apart from the texts, which are taken first here.
  EXPECT_EQ(queue->take_close()->reason, "closing connection");
  // Shutting the queue refuses later sends from every sender that shares it, and each of them then
  // reports itself closed.
  queue->shut();
  const auto refused = other.send("c");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kClosedChannel);
  EXPECT_TRUE(sender.closed());
  // A sender made without a queue refuses the text in the same way and does not crash.
  EXPECT_FALSE(CommandSender().send("x"));
}

}  // namespace
}  // namespace varnell_discord::gateway
