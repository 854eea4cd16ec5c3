/*
 * Checks the JSON messages of the voice gateway in both directions. Reading turns a text into a
 * message with an optional sequence number and a body whose type depends on the op, or into an
 * error. The tests cover well-formed server messages, speaking updates that are read leniently,
 * and malformed input with the error expected for each. Writing is checked by comparing the
 * client's messages with their exact text.
 */
#include "discord/voice/connection/voice_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace connection = varnell_discord::voice::connection;

namespace {

// Throws if the message holds another type, which GoogleTest reports as a failure. The reference
// points into the message, so the message must outlive it.
template <class T>
const T& body(const connection::VoiceMessage& message) {
  return std::get<T>(message.body);
}

}  // namespace

TEST(VoiceMessages, ReadsTheServerMessagesOfAHandshake) {
  const auto hello =
      connection::read_voice_message(R"({"op":8,"d":{"heartbeat_interval":13750.5}})");
  ASSERT_TRUE(hello) << hello.error();
  // A fractional interval is accepted and becomes a whole number: 13750.5 gives 13751 and is not
  // cut down to 13750.
  EXPECT_EQ(body<connection::VoiceHello>(*hello).heartbeat_interval_ms, 13751u);
  EXPECT_FALSE(hello->seq);

  // The SSRC is above 2147483647, so it would not survive being read as a signed 32-bit number.
  // The fields the reader has no use for must not make it fail, and the modes are kept as sent,
  // even one the session could not use.
  const auto ready = connection::read_voice_message(
      R"({"op":2,"seq":1,"d":{"ssrc":4000000000,"ip":"127.0.0.1","port":50001,)"
      R"("modes":["aead_aes256_gcm_rtpsize","xsalsa20_poly1305"],"heartbeat_interval":1,"experiments":[]}})");
  ASSERT_TRUE(ready) << ready.error();
  const auto& r = body<connection::VoiceReady>(*ready);
  EXPECT_EQ(r.ssrc, 4000000000u);
  EXPECT_EQ(r.ip, "127.0.0.1");
  EXPECT_EQ(r.port, 50001);
  EXPECT_EQ(r.modes, (std::vector<std::string>{"aead_aes256_gcm_rtpsize", "xsalsa20_poly1305"}));
  EXPECT_EQ(ready->seq, 1u);

  std::string key = "[";
  // Gives 32 different values from 0 to 31 * 8 = 248, all within a byte, so the check on the last
  // one also shows that the order is kept.
  for (int i = 0; i < 32; ++i) key += (i ? "," : "") + std::to_string(i * 8);
  key += "]";
  const auto session = connection::read_voice_message(
      R"({"op":4,"seq":2,"d":{"mode":"aead_aes256_gcm_rtpsize","secret_key":)" + key +
      R"(,"dave_protocol_version":0}})");
  ASSERT_TRUE(session) << session.error();
  const auto& s = body<connection::VoiceSessionDescription>(*session);
  EXPECT_EQ(s.mode, "aead_aes256_gcm_rtpsize");
  EXPECT_EQ(s.secret_key[31], 248);

  // An acknowledgement comes in two shapes, an object with "t" or the bare number, and both must
  // give the same nonce.
  const auto ack = connection::read_voice_message(R"({"op":6,"d":{"t":99}})");
  ASSERT_TRUE(ack);
  EXPECT_EQ(body<connection::VoiceHeartbeatAck>(*ack).nonce, 99u);
  const auto old_ack = connection::read_voice_message(R"({"op":6,"d":99})");
  ASSERT_TRUE(old_ack);
  EXPECT_EQ(body<connection::VoiceHeartbeatAck>(*old_ack).nonce, 99u);
  EXPECT_TRUE(std::holds_alternative<connection::VoiceResumed>(
      connection::read_voice_message(R"({"op":9,"d":null,"seq":5})")->body));
  // Without an SSRC a speaking update is of no use, so it is read as another message that keeps
  // only its op.
  const auto speaking = connection::read_voice_message(R"({"op":5,"d":{"user_id":"1"},"seq":6})");
  ASSERT_TRUE(speaking);
  EXPECT_EQ(body<connection::VoiceOtherMessage>(*speaking).op, 5);
}

// Op 5 names a source's user; one without a usable SSRC is read as another message and
// ignored, so that it never ends the connection's attempt.
TEST(VoiceMessages, ReadsSpeakingUpdatesLeniently) {
  struct Case {
    const char* text;
    // Empty when the text must not be read as a speaking update at all. 4294967296 is 2^32, one
    // past the largest SSRC.
    std::optional<std::uint32_t> ssrc;
    // Empty when the SSRC is good but the user is not: an id that is missing, zero, not all digits
    // or a JSON number is dropped without losing the SSRC.
    std::optional<std::uint64_t> user;
  } cases[] = {
      {R"({"op":5,"d":{"user_id":"42","ssrc":111,"speaking":1}})", 111, 42},
      {R"({"op":5,"d":{"ssrc":222,"speaking":0,"delay":0}})", 222, std::nullopt},
      {R"({"op":5,"d":{"user_id":"4x","ssrc":7}})", 7, std::nullopt},
      {R"({"op":5,"d":{"user_id":"0","ssrc":7}})", 7, std::nullopt},
      {R"({"op":5,"d":{"user_id":42,"ssrc":7}})", 7, std::nullopt},
      {R"({"op":5,"d":{"user_id":"42","ssrc":4294967296}})", std::nullopt, std::nullopt},
      {R"({"op":5,"d":{"user_id":"42","ssrc":-1}})", std::nullopt, std::nullopt},
      {R"({"op":5,"d":{"user_id":"42","ssrc":"111"}})", std::nullopt, std::nullopt},
      {R"({"op":5,"d":[1]})", std::nullopt, std::nullopt},
      {R"({"op":5})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = connection::read_voice_message(c.text);
    ASSERT_TRUE(read) << c.text;
    // Gives null when the body is of another type, which is the expected result for the cases
    // without an SSRC.
    const auto* speaking = std::get_if<connection::VoiceSpeaking>(&read->body);
    if (!c.ssrc) {
      EXPECT_EQ(speaking, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(speaking, nullptr) << c.text;
    EXPECT_EQ(speaking->ssrc, *c.ssrc) << c.text;
    EXPECT_EQ(speaking->user_id, c.user) << c.text;
  }
}

// Each refusal is a fixed text: none holds the message's bytes, so a value such as "4014" in a
// payload can never look like a close code to a reader of the error.
TEST(VoiceMessages, RefusesMalformedMessagesWithTextsHoldingNoInput) {
  // One byte short of the 32 that a key must have.
  std::string key31 = "[";
  for (int i = 0; i < 31; ++i) key31 += (i ? "," : "") + std::to_string(i);
  key31 += "]";
  struct Case {
    std::string text;
    std::string_view error;
    const char* why;
  };
  // Faults in the text as a whole or in its op share one error, even where the text is valid JSON,
  // as with the bare 4014. Once the op is known, the error names the kind of message. The last
  // case is all blanks, which would not parse either, so its error shows that the size is checked
  // before the parsing.
  const Case cases[] = {
      {"4014", connection::kVoiceMessageNotJson, "not an object"},
      {"{\"op\":2", connection::kVoiceMessageNotJson, "cut short"},
      {"{\"op\":\"2\"}", connection::kVoiceMessageNotJson, "op as text"},
      {"{\"op\":2,\"op\":8}", connection::kVoiceMessageNotJson, "op given twice"},
      {"{\"d\":{}}", connection::kVoiceMessageNotJson, "no op"},
      {std::string("{\"op\":9,\"d\":\"\xff\"}"), connection::kVoiceMessageNotJson, "not UTF-8"},
      {"{\"op\":8}", connection::kVoiceHelloMalformed, "Hello without d"},
      {"{\"op\":8,\"d\":{\"heartbeat_interval\":0}}", connection::kVoiceHelloMalformed, "0 ms"},
      {"{\"op\":8,\"d\":{\"heartbeat_interval\":1e300}}", connection::kVoiceHelloMalformed,
       "beyond ten minutes"},
      {R"({"op":2,"d":{"ssrc":-1,"ip":"127.0.0.1","port":1,"modes":[]}})",
       connection::kVoiceReadyMalformed, "a negative SSRC"},
      {R"({"op":2,"d":{"ssrc":4294967296,"ip":"127.0.0.1","port":1,"modes":[]}})",
       connection::kVoiceReadyMalformed, "an SSRC past 32 bits"},
      {R"({"op":2,"d":{"ssrc":1,"ip":"voice.example","port":1,"modes":[]}})",
       connection::kVoiceReadyMalformed, "a host name, not an address"},
      {R"({"op":2,"d":{"ssrc":1,"ip":"127.0.0.1","port":0,"modes":[]}})",
       connection::kVoiceReadyMalformed, "port 0"},
      {R"({"op":2,"d":{"ssrc":1,"ip":"127.0.0.1","port":70000,"modes":[]}})",
       connection::kVoiceReadyMalformed, "port past 16 bits"},
      {R"({"op":2,"d":{"ssrc":1,"ip":"127.0.0.1","port":1,"modes":[4014]}})",
       connection::kVoiceReadyMalformed, "a mode that is no text"},
      {R"({"op":4,"d":{"mode":"aead_aes256_gcm_rtpsize","secret_key":)" + key31 + "}}",
       connection::kVoiceSessionMalformed, "a 31-byte key"},
      {R"({"op":4,"d":{"mode":"aead_aes256_gcm_rtpsize","secret_key":[256]}})",
       connection::kVoiceSessionMalformed, "a key byte past 255"},
      {R"({"op":4,"d":{"secret_key":[]}})", connection::kVoiceSessionMalformed, "no mode"},
      {std::string(connection::kMaxVoiceMessageBytes + 1, ' '), connection::kVoiceMessageTooLarge,
       "past 64 KiB"},
  };
  for (const Case& c : cases) {
    const auto read = connection::read_voice_message(c.text);
    ASSERT_FALSE(read) << c.why;
    EXPECT_EQ(read.error(), c.error) << c.why;
  }
}

// The texts are compared whole, so the order of the fields counts too. The ids are written as JSON
// strings, because a 64-bit id can be larger than a JSON reader that uses doubles can hold
// exactly.
TEST(VoiceMessages, WritesTheClientMessages) {
  const connection::VoiceIdentity id{100, 99, "ok", "ok"};
  EXPECT_EQ(connection::identify_message(id),
            R"({"op":0,"d":{"server_id":"100","user_id":"99","session_id":"ok","token":"ok",)"
            R"("max_dave_protocol_version":0}})");
  // A resume leaves out the user's id and instead carries the last sequence number received, here
  // 7.
  EXPECT_EQ(connection::resume_message(id, 7),
            R"({"op":7,"d":{"server_id":"100","session_id":"ok","token":"ok","seq_ack":7}})");
  // Before any numbered message has come there is nothing to acknowledge, and this is written as
  // -1 and not left out.
  EXPECT_EQ(connection::heartbeat_message(1234, std::nullopt),
            R"({"op":3,"d":{"t":1234,"seq_ack":-1}})");
  EXPECT_EQ(connection::heartbeat_message(1234, 3), R"({"op":3,"d":{"t":1234,"seq_ack":3}})");
  EXPECT_EQ(connection::select_protocol_message("127.0.0.1", 40000, "aead_aes256_gcm_rtpsize"),
            R"({"op":1,"d":{"protocol":"udp","data":{"address":"127.0.0.1","port":40000,)"
            R"("mode":"aead_aes256_gcm_rtpsize"}}})");
  // A quote and a backslash must be escaped, or the quote would end the string early and the
  // backslash would swallow the closing quote. The input a"b is written as a\"b.
  const connection::VoiceIdentity quoted{1, 2, "a\"b", "t\\"};
  EXPECT_NE(connection::identify_message(quoted).find(R"("session_id":"a\"b","token":"t\\")"),
            std::string::npos);
}
